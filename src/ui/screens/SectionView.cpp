/*
 * Shows one section's entries as a list, or in its place a loading page, a placeholder or a page
 * for a search without matches. redraw takes a changed feed and hands its positions to
 * showEntries; the rows reach showRows from there or, while a search is on, through showFound.
 * showRows works out where the entries in view went, if need be on the thread pool, and
 * setShownRows alone changes the model's rows. m_feed and m_positions hold the whole section,
 * while the model holds what is shown, which can lag behind them. Serial numbers let late pool
 * results be dropped.
 */
#include "ui/screens/SectionView.h"

#include "state/AppViewModel.h"
#include "state/NewEntries.h"
#include "ui/screens/SectionExporter.h"
#include "ui/screens/SectionFinder.h"
#include "ui/screens/SectionItemDelegate.h"
#include "ui/screens/SectionListModel.h"
#include "ui/screens/SectionListView.h"
#include "ui/style/Icons.h"
#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/views/FindBar.h"
#include "ui/views/LoadingView.h"
#include "ui/views/OfflineBanner.h"
#include "ui/wiring/RedrawCoalescer.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFutureWatcher>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

constexpr int placeholderIconSize = 56;

} // namespace

SectionView::SectionView(AppViewModel *viewModel, AppSection section, QWidget *parent)
    : Screen(parent)
    , m_viewModel(viewModel)
    , m_section(section)
{
    setWindowTitle(navigationTitle());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The banner keeps the screen's padding; the list runs to the edges.
    auto *bannerRow = new QVBoxLayout;
    bannerRow->setContentsMargins(Style::standardPadding, Style::standardPadding / 2, Style::standardPadding,
                                  Style::standardPadding / 2);
    m_banner = new OfflineBanner(std::nullopt, this);
    connect(m_banner, &OfflineBanner::activated, this, &Screen::settingsRequested);
    bannerRow->addWidget(m_banner);
    // How the last export went, until the next one.
    m_exporter = new SectionExporter(m_section, this);
    connect(m_exporter, &SectionExporter::runningChanged, this, &Screen::busyChanged);
    connect(m_exporter, &SectionExporter::finished, this, &SectionView::exportFinished);
    bannerRow->addWidget(m_exporter->statusLine());
    column->addLayout(bannerRow);
    m_findBar = new FindBar(this);
    m_findBar->hide();
    column->addWidget(m_findBar);
    // Pages are made without a parent; adding them to this layout, which is already part of the
    // screen's own, makes them the screen's children.
    m_pages = new QStackedLayout;
    column->addLayout(m_pages, 1);
    m_pages->addWidget(makeList());
    m_pages->addWidget(makePlaceholder());
    m_loading = new LoadingView(m_viewModel, nullptr);
    m_pages->addWidget(m_loading);
    auto *noMatches = new StyledLabel(FindBar::noMatchesText(), TextStyle::title2, QFont::Bold, Foreground::secondary);
    noMatches->setObjectName(u"findPlaceholder"_s);
    noMatches->setAlignment(Qt::AlignCenter);
    m_noMatches = noMatches;
    m_pages->addWidget(m_noMatches);
    // Needs the find bar and the list, so it comes after makeList.
    m_finder = new SectionFinder(m_findBar, m_list, this);
    connect(m_finder, &SectionFinder::questionChanged, this, [this] { showEntries({}); });
    connect(m_list, &SectionListView::typedToFind, m_finder, &SectionFinder::openTyping);
    connect(m_finder, &SectionFinder::found, this, &SectionView::showFound);
    connect(m_findBar, &FindBar::counted, this, &Screen::announcement);

    m_model->setNewEntries(m_viewModel->newEntries(), m_section);
    connect(m_viewModel->newEntries(), &NewEntries::countsChanged, this, &SectionView::showMarks);
    showMarks();
    // Fills the screen from the present snapshot, without waiting for the view model's next
    // announcement.
    redraw();
    new RedrawCoalescer(
        m_viewModel, [this] { redraw(); }, this);
}

QKeySequence SectionView::markAllSeenKey()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M);
}

QString SectionView::markedAllSeenText(bool anyWasNew)
{
    return anyWasNew ? tr("All new entries marked as seen.") : tr("Nothing new to mark as seen.");
}

// The rows' marks and what they say follow what is new; the list says the
// key that marks it all seen while there is something to mark.
void SectionView::showMarks()
{
    m_model->marksChanged();
    const QString description = m_viewModel->newEntries()->total() > 0
        ? tr("%1 marks all new entries as seen").arg(markAllSeenKey().toString(QKeySequence::NativeText))
        : QString();
    // Counts can change without changing the text, as from 5 new entries to 4, and then the
    // description is left alone.
    if (m_list->accessibleDescription() != description)
        m_list->setAccessibleDescription(description);
}

SectionView::~SectionView()
{
    // Hands the screen's share of the feed over instead of letting it go with the members.
    releaseInBackground(std::move(m_feed));
}

bool SectionView::isBusy() const
{
    return m_exporter->isRunning();
}

void SectionView::setSavePathAsker(AskSavePath askSavePath)
{
    m_exporter->setSavePathAsker(std::move(askSavePath));
}

// Long lists share one row height and cost the same to show for any length;
// short ones measure their rows instead (fitRows).
QWidget *SectionView::makeList()
{
    m_model = new SectionListModel(this);
    m_list = new SectionListView;
    m_list->setObjectName(u"sectionList"_s);
    m_list->setAccessibleName(m_section.title());
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SectionItemDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setTabKeyNavigation(false);
    // The current entry alone marks where the user is, which is why current rows are set with
    // NoUpdate throughout.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::StrongFocus); // keys still scroll
    m_list->setUniformRowHeight(SectionItemDelegate::rowHeight());
    m_list->viewport()->installEventFilter(this);
    // The Menu key reaches the list, a click the viewport.
    m_list->installEventFilter(this);
    return m_list;
}

QWidget *SectionView::makePlaceholder()
{
    m_placeholder = new QWidget;
    m_placeholder->setObjectName(u"sectionPlaceholder"_s);
    auto *column = new QVBoxLayout(m_placeholder);
    column->setSpacing(8);
    column->addStretch();

    m_placeholderIcon = new QLabel;
    m_placeholderIcon->setObjectName(u"placeholderIconLabel"_s);
    m_placeholderIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_placeholderIcon);
    column->addSpacing(4);

    auto *title = new StyledLabel(m_section.placeholderTitle(), TextStyle::title2, QFont::Bold, Foreground::primary);
    title->setObjectName(u"placeholderTitleLabel"_s);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    auto *description = new StyledLabel(m_section.placeholderDescription(), TextStyle::body, QFont::Normal,
                                        Foreground::secondary);
    description->setObjectName(u"placeholderDescriptionLabel"_s);
    description->setAlignment(Qt::AlignCenter);
    column->addWidget(description);

    column->addStretch();
    // Gives the icon its first pixmap, so the label must exist by now.
    restyle();
    return m_placeholder;
}

void SectionView::changeEvent(QEvent *event)
{
    Screen::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
        restyle();
        break;
    default:
        break;
    }
}

void SectionView::restyle()
{
    if (m_list)
        m_list->setUniformRowHeight(SectionItemDelegate::rowHeight());
    if (m_placeholderIcon) {
        const QSize size(placeholderIconSize, placeholderIconSize);
        m_placeholderIcon->setPixmap(
            Icons::pixmap(m_section.iconName(), size, Style::secondary(palette()), devicePixelRatioF()));
        m_placeholderIcon->setAccessibleName(m_section.title());
    }
    // Setting the uniform height may have dropped the measured rows, and a new font changes
    // heights at the same width. Without this, fitRows would find the width unchanged and measure
    // nothing.
    m_fittedWidth = -1;
    fitRows();
}

bool SectionView::eventFilter(QObject *watched, QEvent *event)
{
    // A new width wraps the titles anew.
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Resize)
        fitRows();
    if (m_list && (watched == m_list || watched == m_list->viewport()) && event->type() == QEvent::ContextMenu) {
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
            // The current entry, with the menu beside it while it is in view.
            const QModelIndex current = m_list->currentIndex();
            const QRect rect = current.isValid() ? m_list->visualRect(current) : QRect();
            // A current entry scrolled out of view still gets the menu, but at the event's own
            // position, so that the menu does not open off the list.
            const bool inView = rect.isValid() && m_list->viewport()->rect().intersects(rect);
            showContextMenu(current.isValid() ? current.row() : -1,
                            inView ? m_list->viewport()->mapToGlobal(rect.center()) : menuEvent->globalPos());
        } else {
            // indexAt wants viewport coordinates, while an event that reached the list itself
            // carries the list's.
            const QPoint pos = watched == m_list ? m_list->viewport()->mapFrom(m_list, menuEvent->pos())
                                                 : menuEvent->pos();
            // Below the last row the index is invalid and its row is -1, which leaves Copy
            // disabled.
            showContextMenu(m_list->indexAt(pos).row(), menuEvent->globalPos());
        }
        // The event ends here; passed on, it could be handled a second time.
        return true;
    }
    // Entering the list reads its current entry (while in view; else the
    // first entry wholly in view, the first of the list at its top), and the
    // next Down moves on from there. The entry is made current again once
    // the list has told that it has the focus, else the list's own word
    // would come last and the entry go unsaid.
    if (m_list && watched == m_list && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, this, [this] {
            // By the time the timer fires the focus may have moved on or the rows may be gone.
            if (!m_list->hasFocus() || m_model->rowCount() == 0)
                return;
            const QRect view = m_list->viewport()->rect();
            QModelIndex current = m_list->currentIndex();
            // An entry only partly in view does not count, so the one read out can be seen whole.
            if (!current.isValid() || !view.contains(m_list->visualRect(current))) {
                current = m_list->indexAt(QPoint(0, 0));
                // With rows of 40 pixels scrolled by 50, the row at the top is row 1 and starts at
                // -10, so row 2 is taken. The min keeps a cut-off last row from stepping past the
                // end.
                if (current.isValid() && m_list->visualRect(current).top() < 0)
                    current = m_model->index(std::min(current.row() + 1, m_model->rowCount() - 1));
                if (!current.isValid())
                    current = m_model->index(0);
            }
            // Setting the index that is already current would signal nothing. Clearing it first
            // makes the next line a change, and the list tells nothing for an invalid index, so
            // the entry is said once.
            m_list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            m_list->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        });
    return Screen::eventFilter(watched, event);
}

void SectionView::fitRows()
{
    if (!m_list || !m_model)
        return;
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // The choice is kept because measuresRows starts from the last one. An empty list returns
    // above and leaves it as it was.
    m_measuring = measuresRows(rows);
    if (!*m_measuring) {
        // A list that grew too long to measure goes back to the shared height, which also drops
        // its measured rows.
        if (m_list->rowsMeasured())
            m_list->setUniformRowHeight(SectionItemDelegate::rowHeight());
        return;
    }
    const int width = m_list->viewport()->width();
    // These rows already fit this width; callers that changed the rows or the font set the width
    // to -1 first.
    if (width == m_fittedWidth)
        return;
    // Noted before measuring, as measuring sets the scroll range, which can show or hide the
    // scroll bar, and the viewport's resize then comes back here through eventFilter.
    m_fittedWidth = width;
    m_list->measureRows();
}

void SectionView::redraw()
{
    // Most announcements (loading flags, update checks) leave the snapshot's
    // feed as it was; filtering the same list again would give the same rows.
    const AppSnapshot &snapshot = m_viewModel->snapshot();
    if (!snapshot.items.isSharedWith(m_feed)) {
        // The entries the user looks at stay where they are.
        SectionPlace place = SectionPlace::of(*m_list, m_model->feed(), m_model->positions());
        // The model keeps its old feed until setShownRows, so the place above is read from the
        // model's own feed and positions, which belong together; m_feed may already be ahead of
        // them.
        Feed old = std::exchange(m_feed, snapshot.items);
        // Positions index into the feed, so the two are replaced together.
        m_positions = m_section.positions(snapshot);
        releaseInBackground(std::move(old));
        showEntries(std::move(place));
    }
    m_banner->setMessage(m_viewModel->errorMessage());
    m_banner->setFiguresReceived(m_viewModel->offlineFiguresReceived());
    m_banner->setVisible(m_viewModel->isOffline());
    // Needed even when the feed is the same, since the snapshot can finish loading without a
    // change of entries.
    showPage();
}

void SectionView::showPage()
{
    QWidget *page = m_placeholder;
    // Loading comes before all else; an empty list means "no matches" only while something is
    // being looked for.
    if (!m_viewModel->hasLoaded())
        page = m_loading;
    else if (m_model->rowCount() > 0)
        page = m_list;
    else if (m_finder->isFinding())
        page = m_noMatches;
    m_pages->setCurrentWidget(page);
}

void SectionView::showContextMenu(int row, const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"sectionContextMenu"_s);
    menu->setAccessibleName(tr("Entry actions"));
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);

    QAction *copy = menu->addAction(tr("Copy"));
    copy->setObjectName(u"copyEntryAction"_s);
    copy->setEnabled(row >= 0 && row < m_model->rowCount());
    // Also guards item(row) below, which is read only for a row that exists.
    if (copy->isEnabled()) {
        // The entry the user pointed at, even if a reload changes the rows
        // while the menu is open.
        connect(copy, &QAction::triggered, this, [item = m_model->item(row)] { SectionExporter::copyEntry(item); });
    }

    QAction *exportAction = menu->addAction(m_section.exportActionText());
    exportAction->setObjectName(u"exportCsvAction"_s);
    exportAction->setEnabled(!m_exporter->isRunning() && m_model->rowCount() > 0);
    connect(exportAction, &QAction::triggered, this, &SectionView::exportShownEntries);

    QAction *seen = menu->addAction(tr("Mark All as Seen"));
    seen->setObjectName(u"markAllSeenAction"_s);
    seen->setShortcut(markAllSeenKey());
    seen->setEnabled(m_viewModel->newEntries()->total() > 0);
    connect(seen, &QAction::triggered, this, [this] {
        m_viewModel->newEntries()->markAllSeen();
        Q_EMIT announcement(markedAllSeenText(true));
    });

    menu->popup(globalPos);
}

void SectionView::exportShownEntries()
{
    // Takes the rows the model shows, so an export during a search holds only the matches.
    m_exporter->exportEntries(m_model->feed(), m_model->positions());
}

// The section's entries, all of them or, while text is typed into the find
// bar, those that contain it; new entries keep `place`, a new question starts
// at the top.
void SectionView::showEntries(SectionPlace place)
{
    // Stored before the search starts, so it is there whenever the finder's answer reaches
    // showFound.
    m_placeAfterFind = std::move(place);
    // When the finder takes the search on, the rows shown now stay until showFound brings the new
    // ones.
    if (m_finder->search(m_feed, m_positions))
        return;
    // The exchange leaves an empty place behind, so a later answer does not go back to an old one.
    showRows(m_positions, std::exchange(m_placeAfterFind, {}));
}

void SectionView::showFound(QList<qsizetype> found)
{
    showRows(std::move(found), std::exchange(m_placeAfterFind, {}));
}

bool SectionView::measuresRows(int rows) const
{
    if (!m_measuring)
        return rows <= measuredRowLimit;
    // The margin keeps a list whose length hovers around the limit from switching back and forth.
    // With a limit of 200 and a margin of 20, say, a measured list stays measured up to 220 rows,
    // and a uniform one is measured only from 180 down.
    return rows <= (*m_measuring ? measuredRowLimit + measuredRowMargin : measuredRowLimit - measuredRowMargin);
}

void SectionView::showRows(QList<qsizetype> rows, SectionPlace place)
{
    // Each call makes the results of earlier pool searches stale, even when it sets its own rows
    // at once.
    const quint64 serial = ++m_rowsSerial;
    std::optional<SectionPlace::Found> found;
    if (!place.isEmpty()) {
        found = place.findNearby(m_feed, rows);
        // Reading a short list here avoids a trip through the pool, during which the old rows
        // would stay on screen.
        if (!found && rows.size() <= SectionPlace::readHereUpTo)
            found = place.findEverywhere(m_feed, rows);
    }
    // With no place to return to there is nothing to look for, and setShownRows scrolls to the
    // top.
    if (place.isEmpty() || found) {
        setShownRows(std::move(rows), place, found.value_or(SectionPlace::Found()));
        return;
    }
    // An entry moved far or went: all rows are read on the pool, and the
    // rows shown stay until then.
    auto *watcher = new QFutureWatcher<SectionPlace::Found>(this);
    // Connected before the future is set, so a search that ends at once is not missed. The lambda
    // holds its own rows and place, as the arguments are gone by then.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, rows, place] {
        watcher->deleteLater();
        // A future without a result, as after a cancelled run, has nothing to read, so the count
        // is checked before result().
        if (serial == m_rowsSerial && watcher->future().resultCount() > 0)
            setShownRows(rows, place, watcher->result());
    });
    // The task works on its own copies, so redraw can replace m_feed while it runs.
    watcher->setFuture(QtConcurrent::run([feed = m_feed, rows, place] { return place.findEverywhere(feed, rows); }));
}

void SectionView::setShownRows(QList<qsizetype> rows, const SectionPlace &place, const SectionPlace::Found &found)
{
    // The order matters: rows first, then their heights, then the scroll position, because restore
    // turns a row into pixels with the heights in force at that moment.
    m_model->setRows(m_feed, std::move(rows));
    // New rows at the same width still need measuring.
    m_fittedWidth = -1;
    fitRows();
    if (place.isEmpty())
        m_list->scrollToTop();
    else
        place.restore(*m_list, found);
    // The rows shown out of all the section's entries, so the two are equal when nothing is
    // filtered.
    m_findBar->setCount(m_model->rowCount(), m_positions.size());
    // Going from no rows to some, or back, changes the page.
    showPage();
}

namespace {

// The row of the first entry with `id` among `positions` of `feed`; -1 for none.
int rowOf(const Feed &feed, const QList<qsizetype> &positions, const QByteArray &id)
{
    const std::string_view wanted(id.constData(), size_t(id.size()));
    for (qsizetype row = 0; row < positions.size(); ++row) {
        // An entry without an id compares as nullopt, which equals no string, so it is never the
        // match.
        if (feed.text(positions.at(row), Feed::Field::id) == wanted)
            return int(row);
    }
    return -1;
}

} // namespace

void SectionView::showEntry(const QString &id)
{
    // Closed before the feed and rows are copied below, so that rows set by closing are the ones
    // looked through.
    m_finder->close();
    // Counts requests separately from m_rowsSerial: only the latest entry asked for is made
    // current.
    const quint64 serial = ++m_entrySerial;
    const QByteArray wanted = id.toUtf8();
    const Feed feed = m_model->feed();
    const QList<qsizetype> rows = m_model->positions();
    if (rows.size() <= SectionPlace::readHereUpTo) {
        // An id that is not there gives -1, which makeCurrent ignores.
        makeCurrent(rowOf(feed, rows, wanted));
        return;
    }
    auto *watcher = new QFutureWatcher<int>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, feed] {
        watcher->deleteLater();
        // Rows that changed meanwhile have other rows.
        if (serial == m_entrySerial && feed.isSharedWith(m_model->feed()) && watcher->future().resultCount() > 0)
            makeCurrent(watcher->result());
    });
    // The feed and rows are captured by value, so the pool does not touch the model, which may
    // change meanwhile.
    watcher->setFuture(QtConcurrent::run([feed, rows, wanted] { return rowOf(feed, rows, wanted); }));
}

void SectionView::makeCurrent(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row);
    // Gaining the focus queues the FocusIn handler in eventFilter, which runs after the lines
    // below. It then finds this entry current and, when it fits the view, keeps it.
    m_list->setFocus(Qt::OtherFocusReason);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // Centred, so the entries on both sides show as well where the scroll range allows it.
    m_list->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void SectionView::find()
{
    m_finder->open();
}
