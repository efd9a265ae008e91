#include "ui/screens/DashboardView.h"

#include "model/AppSection.h"
#include "state/AppViewModel.h"
#include "state/NewEntries.h"
#include "ui/style/Icons.h"
#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/style/SymbolView.h"
#include "ui/views/FeedRow.h"
#include "ui/views/LoadingView.h"
#include "ui/views/MetricCard.h"
#include "ui/views/OfflineBanner.h"
#include "ui/views/UpdateBanner.h"
#include "ui/wiring/RedrawCoalescer.h"
#include "update/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int stackSpacing = 16;
constexpr int headerSpacing = 4;
constexpr int previewSpacing = 8;
constexpr int previewTopPadding = 4;

// A section's label: its icon followed by its title, in the headline style.
QWidget *sectionLabel(AppSection section, QWidget *parent)
{
    auto *label = new QWidget(parent);
    label->setObjectName(u"sectionPreviewLabel"_s);
    auto *row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *title = new StyledLabel(section.title(), TextStyle::headline, label);
    title->setObjectName(u"sectionPreviewTitle"_s);
    auto *icon = new SymbolView(section.iconName(), TextStyle::headline, Foreground::primary, label);
    icon->setObjectName(u"sectionPreviewIcon"_s);
    row->addWidget(icon);
    row->addWidget(title, 1);
    return label;
}

// The widgets of `layout` and of the layouts inside it that Tab stops at, in
// the order they are laid out.
void collectTabStops(const QLayout *layout, QList<QWidget *> &stops)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget()) {
            if (widget->focusPolicy() & Qt::TabFocus)
                stops << widget;
            if (const QLayout *inner = widget->layout())
                collectTabStops(inner, stops);
        } else if (const QLayout *inner = item->layout()) {
            collectTabStops(inner, stops);
        }
    }
}

} // namespace

// One section's label above a row for each of its first entries. The rows
// that are there show the first entries of the next redraw too; only rows
// beyond the shorter count are made or deleted.
class DashboardView::SectionPreview : public QWidget
{
public:
    SectionPreview(AppSection section, QWidget *parent)
        : QWidget(parent)
        , m_section(section)
        , m_stack(new QVBoxLayout(this))
    {
        setObjectName(u"sectionPreview"_s);
        setProperty("section", section.id());
        m_stack->setContentsMargins(0, previewTopPadding, 0, 0);
        m_stack->setSpacing(previewSpacing);
        m_stack->addWidget(sectionLabel(section, this));
    }

    AppSection section() const { return m_section; }

    void setItems(const QList<FeedItem> &items, const NewEntries &newEntries)
    {
        // The keys stay on the entry they were on, wherever it moved to.
        const auto focused = std::find_if(m_rows.cbegin(), m_rows.cend(), [](const FeedRow *row) {
            return row->hasFocus() || row->isAncestorOf(QApplication::focusWidget());
        });
        const std::optional<QString> focusedId = focused == m_rows.cend() ? std::nullopt
                                                                          : std::optional((*focused)->item().id);
        while (m_rows.size() > items.size())
            delete m_rows.takeLast();
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            m_rows[i]->setItem(items[i]);
        while (m_rows.size() < items.size()) {
            auto *row = new FeedRow(items[m_rows.size()], this);
            m_stack->addWidget(row);
            row->setVisible(true);
            m_rows << row;
        }
        for (FeedRow *row : std::as_const(m_rows))
            row->setNew(newEntries.isNew(m_section, row->item().id));
        if (focusedId) {
            const auto now = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                          [&](const FeedRow *row) { return row->item().id == *focusedId; });
            if (now != m_rows.cend() && !(*now)->hasFocus())
                (*now)->setFocus(Qt::OtherFocusReason);
        }
    }

private:
    AppSection m_section;
    QVBoxLayout *m_stack;
    QList<FeedRow *> m_rows;
};

DashboardView::DashboardView(AppViewModel *viewModel, OpenURL openURL, QWidget *parent)
    : Screen(parent)
    , m_viewModel(viewModel)
    , m_openURL(std::move(openURL))
    , m_scrollArea(new QScrollArea(this))
    , m_content(new QWidget)
    , m_stack(new QVBoxLayout(m_content))
{
    setObjectName(u"dashboardView"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scrollArea);

    m_scrollArea->setObjectName(u"dashboardScrollArea"_s);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The cards and rows inside take the focus; the area itself would be a
    // silent stop of the keyboard.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_content->setObjectName(u"dashboardContent"_s);
    m_content->setAutoFillBackground(false);
    m_stack->setContentsMargins(Style::standardPadding, Style::standardPadding, Style::standardPadding,
                                Style::standardPadding);
    m_stack->setSpacing(stackSpacing);
    m_scrollArea->setWidget(m_content);

    new RedrawCoalescer(
        m_viewModel, [this] { redraw(); }, this);
    redraw();
}

void DashboardView::redraw()
{
    // Until the first load has ended the empty snapshot stands for nothing:
    // no header, figures or entries that would read as an empty business.
    const bool known = m_viewModel->hasLoaded();
    showHeader(known);
    showUpdateBanner();
    showLoading(!known);
    showOfflineBanner(known && m_viewModel->isOffline());
    showMetrics(known);
    showPreviews(known);

    QList<QWidget *> parts{m_header, m_updateBanner, m_loading, m_offlineBanner, m_grid};
    for (SectionPreview *preview : std::as_const(m_previews))
        parts << preview;
    parts.removeAll(nullptr);
    place(parts);
    orderTabStops();
}

void DashboardView::showHeader(bool wanted)
{
    if (!wanted) {
        delete std::exchange(m_header, nullptr);
        m_title = m_headline = nullptr;
        return;
    }
    if (!m_header) {
        m_header = new QWidget(m_content);
        m_header->setObjectName(u"dashboardHeader"_s);
        auto *stack = new QVBoxLayout(m_header);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(headerSpacing);
        m_title = new StyledLabel(QString(), TextStyle::largeTitle, QFont::Bold, Foreground::primary, m_header);
        m_title->setObjectName(u"dashboardTitle"_s);
        m_headline = new StyledLabel(QString(), TextStyle::subheadline, QFont::Normal, Foreground::secondary, m_header);
        m_headline->setObjectName(u"dashboardHeadline"_s);
        stack->addWidget(m_title);
        stack->addWidget(m_headline);
    }
    m_title->setText(Theme::appName());
    m_headline->setText(m_viewModel->snapshot().headline);
}

void DashboardView::showUpdateBanner()
{
    const std::optional<AppUpdate> &update = m_viewModel->update();
    if (!update)
        delete std::exchange(m_updateBanner, nullptr);
    else if (m_updateBanner)
        m_updateBanner->setUpdate(*update);
    else
        m_updateBanner = new UpdateBanner(*update, m_openURL, m_content);
}

void DashboardView::showLoading(bool wanted)
{
    if (!wanted)
        delete std::exchange(m_loading, nullptr);
    else if (!m_loading)
        m_loading = new LoadingView(m_viewModel, m_content);
}

void DashboardView::showOfflineBanner(bool wanted)
{
    if (!wanted) {
        delete std::exchange(m_offlineBanner, nullptr);
    } else if (m_offlineBanner) {
        m_offlineBanner->setMessage(m_viewModel->errorMessage());
    } else {
        m_offlineBanner = new OfflineBanner(m_viewModel->errorMessage(), m_content);
        connect(m_offlineBanner, &OfflineBanner::activated, this, &Screen::settingsRequested);
    }
    if (m_offlineBanner)
        m_offlineBanner->setFiguresReceived(m_viewModel->offlineFiguresReceived());
}

void DashboardView::showMetrics(bool wanted)
{
    if (!wanted) {
        delete std::exchange(m_grid, nullptr);
        return;
    }
    if (!m_grid) {
        m_grid = new QWidget(m_content);
        m_grid->setObjectName(u"metricGrid"_s);
        new MetricGridLayout(columns, 12, m_grid);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        policy.setHeightForWidth(true);
        m_grid->setSizePolicy(policy);
    }
    // The cards there show the first figures; only the difference in number
    // is made or deleted.
    QLayout *grid = m_grid->layout();
    const QList<Metric> &metrics = m_viewModel->snapshot().metrics;
    while (grid->count() > metrics.size()) {
        QLayoutItem *item = grid->takeAt(grid->count() - 1);
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < grid->count(); ++i)
        static_cast<MetricCard *>(grid->itemAt(i)->widget())->setMetric(metrics[i]);
    for (qsizetype i = grid->count(); i < metrics.size(); ++i) {
        auto *card = new MetricCard(metrics[i], m_grid);
        grid->addWidget(card);
        card->setVisible(true);
    }
}

void DashboardView::showPreviews(bool wanted)
{
    const AppSnapshot &snapshot = m_viewModel->snapshot();
    QList<SectionPreview *> shown;
    for (const AppSection &section : AppSection::allCases()) {
        const auto kept = std::find_if(m_previews.cbegin(), m_previews.cend(),
                                       [&](const SectionPreview *preview) { return preview->section() == section; });
        SectionPreview *preview = kept == m_previews.cend() ? nullptr : *kept;
        const QList<FeedItem> items = wanted ? section.items(snapshot, previewLimit) : QList<FeedItem>();
        if (items.isEmpty()) {
            // Out of the list before it goes: the later sections look there.
            m_previews.removeOne(preview);
            delete preview;
            continue;
        }
        if (!preview)
            preview = new SectionPreview(section, m_content);
        preview->setItems(items, *m_viewModel->newEntries());
        shown << preview;
    }
    m_previews = shown;
}

// Puts the parts in the stack in this order, and only when it has changed:
// a part that only appeared on a later turn would count as empty for a
// moment, shrink the content and lose the scroll position.
void DashboardView::place(const QList<QWidget *> &parts)
{
    QList<QWidget *> placed;
    for (int i = 0; i < m_stack->count(); ++i)
        placed << m_stack->itemAt(i)->widget();
    QList<QWidget *> wanted = parts;
    if (!m_loading)
        wanted << nullptr; // the stretch below the content
    if (placed == wanted)
        return;

    while (QLayoutItem *item = m_stack->takeAt(0))
        delete item; // the widgets stay
    for (QWidget *part : parts) {
        // The loading view takes the height, centred; the content starts at the top.
        m_stack->addWidget(part, part == m_loading ? 1 : 0);
        part->setVisible(true);
    }
    if (!m_loading)
        m_stack->addStretch(1);
}

// Tab goes through the parts top to bottom, also through those made after
// others below them: the banners, each figure, each entry.
void DashboardView::orderTabStops()
{
    QList<QWidget *> stops;
    collectTabStops(m_stack, stops);
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}
