#include "ui/screens/SectionView.h"

#include "model/CsvExport.h"
#include "model/FeedSearch.h"
#include "state/AppViewModel.h"
#include "ui/screens/SectionItemDelegate.h"
#include "ui/screens/SectionListModel.h"
#include "ui/style/Icons.h"
#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/views/FindBar.h"
#include "ui/views/LoadingView.h"
#include "ui/views/OfflineBanner.h"
#include "ui/wiring/RedrawCoalescer.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoroFuture>
#include <QCoroTask>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

constexpr int placeholderIconSize = 56;

QCoro::Task<std::optional<QString>> saveInBackground(QString path, Feed feed, QList<qsizetype> positions)
{
    // A named future, not a temporary co_await operand, which GCC 12 at -O3
    // frees while the pool still runs it (see APIClient).
    QFuture<std::optional<QString>> saving = QtConcurrent::run(
        [path = std::move(path), feed = std::move(feed), positions = std::move(positions)] {
            return CsvExport::save(path, feed, positions);
        });
    auto error = co_await saving;
    co_return error;
}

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
    m_exportStatus = new StyledLabel(QString(), TextStyle::subheadline, QFont::Normal, Foreground::secondary, this);
    m_exportStatus->setObjectName(u"exportStatusLabel"_s);
    m_exportStatus->setWordWrap(true);
    m_exportStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_exportStatus->hide();
    bannerRow->addWidget(m_exportStatus);
    column->addLayout(bannerRow);
    m_findBar = new FindBar(this);
    m_findBar->hide();
    connect(m_findBar, &FindBar::textChanged, this, [this] { showEntries(); });
    connect(m_findBar, &FindBar::closeRequested, this, &SectionView::closeFind);
    connect(m_findBar, &FindBar::counted, this, &Screen::announcement);
    connect(m_findBar, &FindBar::focusListRequested, this, [this] { m_list->setFocus(Qt::OtherFocusReason); });
    column->addWidget(m_findBar);
    m_pages = new QStackedLayout;
    column->addLayout(m_pages, 1);
    m_pages->addWidget(makeList());
    m_pages->addWidget(makePlaceholder());
    m_loading = new LoadingView;
    m_pages->addWidget(m_loading);
    auto *noMatches = new StyledLabel(FindBar::noMatchesText(), TextStyle::title2, QFont::Bold, Foreground::secondary);
    noMatches->setObjectName(u"findPlaceholder"_s);
    noMatches->setAlignment(Qt::AlignCenter);
    m_noMatches = noMatches;
    m_pages->addWidget(m_noMatches);

    redraw();
    new RedrawCoalescer(
        m_viewModel, [this] { redraw(); }, this);
}

SectionView::~SectionView()
{
    m_search.cancel();
    releaseInBackground(std::move(m_feed));
}

QString SectionView::placeholderTitle(AppSection section)
{
    switch (section.value()) {
    case AppSection::orders:
        return tr("No Orders yet");
    case AppSection::inventory:
        return tr("No Items yet");
    case AppSection::finance:
        return tr("No Entries yet");
    case AppSection::vendors:
        return tr("No Vendors yet");
    }
    Q_UNREACHABLE();
}

QString SectionView::placeholderDescription(AppSection section)
{
    switch (section.value()) {
    case AppSection::orders:
        return tr("New orders will appear here.");
    case AppSection::inventory:
        return tr("New items will appear here.");
    case AppSection::finance:
        return tr("New entries will appear here.");
    case AppSection::vendors:
        return tr("New vendors will appear here.");
    }
    Q_UNREACHABLE();
}

QString SectionView::exportActionText(AppSection section)
{
    switch (section.value()) {
    case AppSection::orders:
        return tr("Export Orders as CSV…");
    case AppSection::inventory:
        return tr("Export Inventory as CSV…");
    case AppSection::finance:
        return tr("Export Finance as CSV…");
    case AppSection::vendors:
        return tr("Export Vendors as CSV…");
    }
    Q_UNREACHABLE();
}

// A single-column table rather than a list view: with a fixed row height it
// lays out and resets in constant time however many rows the section has.
// Short lists measure their rows instead (fitRows).
QWidget *SectionView::makeList()
{
    m_model = new SectionListModel(this);
    m_list = new QTableView;
    m_list->setObjectName(u"sectionList"_s);
    m_list->setAccessibleName(m_section.title());
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SectionItemDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->setCornerButtonEnabled(false);
    m_list->setTabKeyNavigation(false);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::StrongFocus); // keys still scroll
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->horizontalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(SectionItemDelegate::rowHeight());
    m_list->viewport()->installEventFilter(this);
    // The Menu key reaches the table, a click the viewport.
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
    // Which icon it shows, for assistive technology and for tests.
    m_placeholderIcon->setProperty("iconName", m_section.iconName());
    column->addWidget(m_placeholderIcon);
    column->addSpacing(4);

    auto *title = new StyledLabel(placeholderTitle(m_section), TextStyle::title2, QFont::Bold, Foreground::primary);
    title->setObjectName(u"placeholderTitleLabel"_s);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    auto *description = new StyledLabel(placeholderDescription(m_section), TextStyle::body, QFont::Normal,
                                        Foreground::secondary);
    description->setObjectName(u"placeholderDescriptionLabel"_s);
    description->setAlignment(Qt::AlignCenter);
    column->addWidget(description);

    column->addStretch();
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
        m_list->verticalHeader()->setDefaultSectionSize(SectionItemDelegate::rowHeight());
    if (m_placeholderIcon) {
        const QSize size(placeholderIconSize, placeholderIconSize);
        m_placeholderIcon->setPixmap(
            Icons::pixmap(m_section.iconName(), size, Style::secondary(palette()), devicePixelRatioF()));
        m_placeholderIcon->setAccessibleName(m_section.title());
    }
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
            const bool inView = rect.isValid() && m_list->viewport()->rect().intersects(rect);
            showContextMenu(current.isValid() ? current.row() : -1,
                            inView ? m_list->viewport()->mapToGlobal(rect.center()) : menuEvent->globalPos());
        } else {
            const QPoint pos = watched == m_list ? m_list->viewport()->mapFrom(m_list, menuEvent->pos())
                                                 : menuEvent->pos();
            showContextMenu(m_list->indexAt(pos).row(), menuEvent->globalPos());
        }
        return true;
    }
    // Entering the list reads its current entry (while in view; else the
    // first entry wholly in view, the first of the list at its top), and the
    // next Down moves on from there. The entry is made current again once
    // the list has told that it has the focus, else the list's own word
    // would come last and the entry go unsaid.
    if (m_list && watched == m_list && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, this, [this] {
            if (!m_list->hasFocus() || m_model->rowCount() == 0)
                return;
            const QRect view = m_list->viewport()->rect();
            QModelIndex current = m_list->currentIndex();
            if (!current.isValid() || !view.contains(m_list->visualRect(current))) {
                current = m_list->indexAt(QPoint(0, 0));
                if (current.isValid() && m_list->visualRect(current).top() < 0)
                    current = m_model->index(std::min(current.row() + 1, m_model->rowCount() - 1));
                if (!current.isValid())
                    current = m_model->index(0);
            }
            m_list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            m_list->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        });
    // Esc in the list, reached from the find field, closes the bar too.
    if (m_list && watched == m_list && event->type() == QEvent::KeyPress && !m_findBar->isHidden()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        closeFind();
        return true;
    }
    return Screen::eventFilter(watched, event);
}

void SectionView::fitRows()
{
    if (!m_list || !m_model)
        return;
    const int rows = m_model->rowCount();
    if (rows == 0 || rows > measuredRowLimit)
        return; // the uniform height; a reset to this length has put it back
    const int width = m_list->viewport()->width();
    if (width == m_fittedWidth)
        return;
    m_fittedWidth = width;
    m_list->resizeRowsToContents();
}

void SectionView::redraw()
{
    // Most announcements (loading flags, update checks) leave the snapshot's
    // feed as it was; filtering the same list again would give the same rows.
    const AppSnapshot &snapshot = m_viewModel->snapshot();
    if (!snapshot.items.isSharedWith(m_feed)) {
        Feed old = std::exchange(m_feed, snapshot.items);
        m_positions = m_section.positions(snapshot);
        releaseInBackground(std::move(old));
        showEntries();
    }
    m_banner->setMessage(m_viewModel->errorMessage());
    m_banner->setVisible(m_viewModel->isOffline());
    showPage();
}

void SectionView::showPage()
{
    QWidget *page = m_placeholder;
    if (!m_viewModel->hasLoaded())
        page = m_loading;
    else if (m_model->rowCount() > 0)
        page = m_list;
    else if (isFinding())
        page = m_noMatches;
    m_pages->setCurrentWidget(page);
}

void SectionView::showContextMenu(int row, const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"sectionContextMenu"_s);
    menu->setAccessibleName(tr("Entry actions"));
    menu->setAttribute(Qt::WA_DeleteOnClose);

    QAction *copy = menu->addAction(tr("Copy"));
    copy->setObjectName(u"copyEntryAction"_s);
    copy->setEnabled(row >= 0 && row < m_model->rowCount());
    if (copy->isEnabled()) {
        // The entry the user pointed at, even if a reload changes the rows
        // while the menu is open.
        connect(copy, &QAction::triggered, this, [item = m_model->item(row)] { copyEntry(item); });
    }

    QAction *exportAction = menu->addAction(exportActionText(m_section));
    exportAction->setObjectName(u"exportCsvAction"_s);
    exportAction->setEnabled(!m_exporting && m_model->rowCount() > 0);
    connect(exportAction, &QAction::triggered, this, &SectionView::exportShownEntries);

    menu->popup(globalPos);
}

void SectionView::copyEntry(const FeedItem &item)
{
    QGuiApplication::clipboard()->setText(CsvExport::tabSeparatedLine(item));
}

void SectionView::exportShownEntries()
{
    if (m_exporting || m_model->rowCount() == 0)
        return;
    // The file name stays the same in every language: orvane-orders-2024-06-28.csv.
    const QString fileName = u"orvane-%1-%2.csv"_s.arg(m_section.rawValue().toLower(),
                                                       QDate::currentDate().toString(Qt::ISODate));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = m_askSavePath(this, exportActionText(m_section), QDir(folder).filePath(fileName));
    if (path.isEmpty())
        return;
    setExporting(true);
    m_exportStatus->hide();
    QCoro::connect(saveInBackground(path, m_model->feed(), m_model->positions()), this,
                   [this, path](const std::optional<QString> &error) {
                       setExporting(false);
                       if (error)
                           showExportStatus(tr("Couldn't save the file: %1").arg(*error));
                       else
                           showExportStatus(tr("Saved to %1.").arg(QDir::toNativeSeparators(path)));
                       Q_EMIT exportFinished(!error);
                   });
}

void SectionView::setExporting(bool exporting)
{
    m_exporting = exporting;
    Q_EMIT busyChanged();
}

void SectionView::showExportStatus(const QString &text)
{
    m_exportStatus->setText(text);
    m_exportStatus->setAccessibleName(text);
    m_exportStatus->show();
}

bool SectionView::isFinding() const
{
    return !m_findBar->isHidden() && !m_findBar->text().isEmpty();
}

// The section's entries, all of them or, while text is typed into the find
// bar, those that contain it.
void SectionView::showEntries()
{
    m_search.cancel();
    ++m_searchSerial; // an answer still on its way is for an older question
    if (isFinding()) {
        search();
        return;
    }
    m_model->setRows(m_feed, m_positions);
    m_fittedWidth = -1;
    fitRows();
    m_findBar->setCount(m_model->rowCount(), m_positions.size());
    showPage();
}

void SectionView::search()
{
    const quint64 serial = m_searchSerial;
    m_search = QtConcurrent::run([feed = m_feed, positions = m_positions,
                                  needle = FeedSearch::fold(m_findBar->text())](QPromise<QList<qsizetype>> &promise) {
        std::optional<QList<qsizetype>> found = FeedSearch::filter(feed, positions, needle,
                                                                   [&promise] { return promise.isCanceled(); });
        if (found)
            promise.addResult(std::move(*found));
    });
    // A watcher rather than QFuture::then: a continuation with a context
    // object crashed here under Qt 6.4 when run.
    auto *watcher = new QFutureWatcher<QList<qsizetype>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        if (serial == m_searchSerial && !watcher->isCanceled() && watcher->future().resultCount() > 0)
            showFound(watcher->result());
    });
    watcher->setFuture(m_search);
}

void SectionView::showFound(QList<qsizetype> found)
{
    m_model->setRows(m_feed, std::move(found));
    m_fittedWidth = -1;
    fitRows();
    m_list->scrollToTop();
    m_findBar->setCount(m_model->rowCount(), m_positions.size());
    showPage();
}

void SectionView::find()
{
    if (m_findBar->isHidden())
        m_scrollBeforeFind = m_list->verticalScrollBar()->value();
    m_findBar->open();
}

void SectionView::closeFind()
{
    if (m_findBar->isHidden())
        return;
    const bool hadFocus = m_findBar->isAncestorOf(focusWidget()) || m_list->hasFocus();
    m_findBar->hide();
    m_findBar->clear();
    showEntries();
    // Back to the whole list, where the user was before finding.
    m_list->doItemsLayout();
    m_list->verticalScrollBar()->setValue(m_scrollBeforeFind);
    if (hadFocus)
        m_list->setFocus(Qt::OtherFocusReason);
}
