#include "ui/screens/SectionFinder.h"

#include "model/FeedSearch.h"
#include "ui/views/FindBar.h"

#include <QAbstractItemView>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QPromise>
#include <QScrollBar>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Lists shorter than this are searched in one pass: splitting them would
// cost more than it saves.
constexpr qsizetype searchedInPartsFrom = 65536;

// The entries of `positions` that match, searched in as many parts as there
// are cores: the later parts on the pool, the first on this thread, which
// also takes up a part no other thread has started. Nothing once cancelled.
std::optional<QList<qsizetype>> searchInParts(const Feed &feed, const QList<qsizetype> &positions,
                                              const QString &needle, const std::function<bool()> &cancelled)
{
    const qsizetype parts = std::max(1, QThread::idealThreadCount());
    if (positions.size() < searchedInPartsFrom || parts == 1)
        return FeedSearch::filter(feed, positions, needle, cancelled);
    const qsizetype step = (positions.size() + parts - 1) / parts;
    QList<QFuture<std::optional<QList<qsizetype>>>> later;
    for (qsizetype start = step; start < positions.size(); start += step) {
        later.append(QtConcurrent::run([&feed, &needle, &cancelled, part = positions.mid(start, step)] {
            return FeedSearch::filter(feed, part, needle, cancelled);
        }));
    }
    std::optional<QList<qsizetype>> found = FeedSearch::filter(feed, positions.first(step), needle, cancelled);
    for (QFuture<std::optional<QList<qsizetype>>> &part : later) {
        // Waited for even once cancelled: the parts read this function's
        // arguments by reference.
        const std::optional<QList<qsizetype>> partFound = part.result();
        if (found && partFound)
            found->append(*partFound);
        else
            found.reset();
    }
    return found;
}

} // namespace

SectionFinder::SectionFinder(FindBar *bar, QAbstractItemView *list, QWidget *screen)
    : QObject(screen)
    , m_bar(bar)
    , m_list(list)
    , m_screen(screen)
{
    connect(m_bar, &FindBar::textChanged, this, &SectionFinder::questionChanged);
    connect(m_bar, &FindBar::closeRequested, this, &SectionFinder::close);
    connect(m_bar, &FindBar::focusListRequested, this, [this] { m_list->setFocus(Qt::OtherFocusReason); });
    // Esc in the list, reached from the find field, closes the bar too.
    m_list->installEventFilter(this);
}

SectionFinder::~SectionFinder()
{
    m_search.cancel();
}

bool SectionFinder::isFinding() const
{
    return !m_bar->isHidden() && !m_bar->text().isEmpty();
}

void SectionFinder::open()
{
    if (m_bar->isHidden())
        m_scrollBeforeFind = m_list->verticalScrollBar()->value();
    m_bar->open();
}

void SectionFinder::openTyping(const QString &typed)
{
    if (m_bar->isHidden())
        m_scrollBeforeFind = m_list->verticalScrollBar()->value();
    m_bar->openTyping(typed);
}

void SectionFinder::close()
{
    if (m_bar->isHidden())
        return;
    const bool hadFocus = m_bar->isAncestorOf(m_screen->focusWidget()) || m_list->hasFocus();
    m_bar->hide();
    m_bar->clear();
    Q_EMIT questionChanged();
    // Back to the whole list, where the user was before finding.
    m_list->doItemsLayout();
    m_list->verticalScrollBar()->setValue(m_scrollBeforeFind);
    if (hadFocus)
        m_list->setFocus(Qt::OtherFocusReason);
}

bool SectionFinder::search(const Feed &feed, const QList<qsizetype> &positions)
{
    m_search.cancel();
    const quint64 serial = ++m_serial; // an answer still on its way is for an older question
    if (!isFinding())
        return false;
    m_search = QtConcurrent::run(
        [feed, positions, needle = FeedSearch::fold(m_bar->text())](QPromise<QList<qsizetype>> &promise) {
            std::optional<QList<qsizetype>> found = searchInParts(feed, positions, needle,
                                                                  [&promise] { return promise.isCanceled(); });
            if (found)
                promise.addResult(std::move(*found));
        });
    // A watcher rather than QFuture::then: a continuation with a context
    // object crashed here under Qt 6.4 when run.
    auto *watcher = new QFutureWatcher<QList<qsizetype>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        if (serial == m_serial && !watcher->isCanceled() && watcher->future().resultCount() > 0)
            Q_EMIT found(watcher->result());
    });
    watcher->setFuture(m_search);
    return true;
}

bool SectionFinder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress && !m_bar->isHidden()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
