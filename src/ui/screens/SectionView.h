#pragma once

#include "model/AppSection.h"
#include "model/Feed.h"
#include "ui/screens/Screen.h"
#include "ui/screens/SectionPlace.h"
#include "ui/wiring/SavePathAsker.h"

#include <QKeySequence>

class AppViewModel;
class FindBar;
class LoadingView;
class OfflineBanner;
class QLabel;
class QStackedLayout;
class SectionExporter;
class SectionFinder;
class SectionListModel;
class SectionListView;

// Every entry of one section of the current snapshot, as a plain list, or a
// placeholder when the section has none, or "Loading…" until the first load
// has told which. Above it the offline banner while the entries are the demo
// ones. Redraws from the application state whenever it announces a change;
// the window's toolbar offers the refresh. The list's context menu (also on
// the Menu key) copies an entry, exports the listed entries as CSV
// (SectionExporter) and marks every new entry as seen. The Find keys open a bar that narrows the list to the
// entries containing the typed text (SectionFinder).
class SectionView : public Screen
{
    Q_OBJECT

public:
    SectionView(AppViewModel *viewModel, AppSection section, QWidget *parent = nullptr);
    ~SectionView() override;

    QString navigationTitle() const override { return m_section.title(); }
    bool canRefresh() const override { return true; }
    bool isBusy() const override;
    void find() override;

    // Makes the entry with `id` current, in view and focused, with the whole
    // list shown; nothing when the section has no such entry. A long list is
    // read on the pool, a short one at once.
    void showEntry(const QString &id);

    // The section shown, fixed when the shell builds the screen.
    AppSection section() const { return m_section; }

    // Where exports are asked for a file name; the platform's save dialog
    // unless replaced.
    void setSavePathAsker(AskSavePath askSavePath);
    // Asks for a file and writes the entries the list shows to it, off the
    // UI thread; the screen says how it went.
    void exportShownEntries();

    // Up to this many entries every row gets its natural height (the title
    // whole, the subtitle up to two lines), measured row by row; longer lists
    // share one uniform height, so showing them costs the same for any length.
    // A list keeps the layout it has through new rows while it stays within
    // a quarter of the limit beyond it, so that a refresh that crosses the
    // limit moves no row under the user.
    static constexpr int measuredRowLimit = 2000;
    // The window's key for "Mark All as Seen", which the list's menu shows.
    static QKeySequence markAllSeenKey();
    // What is said once every new entry is marked seen (or there was none).
    static QString markedAllSeenText(bool anyWasNew);
    static constexpr int measuredRowMargin = measuredRowLimit / 4;

Q_SIGNALS:
    void exportFinished(bool saved);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeList();
    QWidget *makePlaceholder();
    void redraw();
    void restyle();
    void fitRows();
    void showContextMenu(int row, const QPoint &globalPos);
    bool measuresRows(int rows) const;
    void showEntries(SectionPlace place);
    void showFound(QList<qsizetype> found);
    void showRows(QList<qsizetype> rows, SectionPlace place);
    void setShownRows(QList<qsizetype> rows, const SectionPlace &place, const SectionPlace::Found &found);
    void makeCurrent(int row);
    void showPage();
    void showMarks();

    AppViewModel *m_viewModel;
    AppSection m_section;
    OfflineBanner *m_banner = nullptr;
    QStackedLayout *m_pages = nullptr;
    LoadingView *m_loading = nullptr;
    int m_fittedWidth = -1;
    SectionListModel *m_model = nullptr;
    SectionListView *m_list = nullptr;
    QWidget *m_placeholder = nullptr;
    QLabel *m_placeholderIcon = nullptr;
    FindBar *m_findBar = nullptr;
    QWidget *m_noMatches = nullptr;
    SectionFinder *m_finder = nullptr;
    SectionExporter *m_exporter = nullptr;
    // The feed the list was last given and where the section's entries stand
    // in it; a search narrows these positions.
    Feed m_feed;
    QList<qsizetype> m_positions;
    // Whether the rows were last measured; none until the list first had rows.
    std::optional<bool> m_measuring;
    // The place to keep once the find pass has answered for new entries.
    SectionPlace m_placeAfterFind;
    // New rows whose place is still looked for on the pool are dropped once
    // newer rows came.
    quint64 m_rowsSerial = 0;
    // Entries asked for are dropped once another was, or new rows came.
    quint64 m_entrySerial = 0;
};
