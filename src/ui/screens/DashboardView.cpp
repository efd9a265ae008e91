#include "ui/screens/DashboardView.h"

#include "model/AppSection.h"
#include "state/AppViewModel.h"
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

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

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

} // namespace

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
    // The content is rebuilt from the state. The new children are shown at
    // once: children that only appear on a later turn would count as empty
    // for a moment, shrink the content and lose the scroll position.
    while (QLayoutItem *item = m_stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto add = [this](QWidget *child) {
        m_stack->addWidget(child);
        child->setVisible(true);
    };

    // Until the first load has ended the empty snapshot stands for nothing:
    // no header, figures or entries that would read as an empty business.
    const bool known = m_viewModel->hasLoaded();
    if (known)
        add(makeHeader(m_content));
    if (const std::optional<AppUpdate> &update = m_viewModel->update())
        add(new UpdateBanner(*update, m_openURL, m_content));
    if (!known) {
        auto *loading = new LoadingView(m_viewModel, m_content);
        m_stack->addWidget(loading, 1);
        loading->setVisible(true);
        return;
    }
    if (m_viewModel->isOffline()) {
        auto *banner = new OfflineBanner(m_viewModel->errorMessage(), m_content);
        connect(banner, &OfflineBanner::activated, this, &Screen::settingsRequested);
        add(banner);
    }
    add(makeMetricGrid(m_content));

    const AppSnapshot &snapshot = m_viewModel->snapshot();
    for (const AppSection &section : AppSection::allCases()) {
        const QList<FeedItem> items = section.items(snapshot, previewLimit);
        if (!items.isEmpty())
            add(makeSectionPreview(section, items, m_content));
    }
    m_stack->addStretch(1);
}

QWidget *DashboardView::makeHeader(QWidget *parent) const
{
    auto *header = new QWidget(parent);
    header->setObjectName(u"dashboardHeader"_s);
    auto *stack = new QVBoxLayout(header);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(headerSpacing);
    auto *name = new StyledLabel(Theme::appName(), TextStyle::largeTitle, QFont::Bold, Foreground::primary, header);
    name->setObjectName(u"dashboardTitle"_s);
    auto *headline = new StyledLabel(m_viewModel->snapshot().headline, TextStyle::subheadline, QFont::Normal,
                                     Foreground::secondary, header);
    headline->setObjectName(u"dashboardHeadline"_s);
    stack->addWidget(name);
    stack->addWidget(headline);
    return header;
}

QWidget *DashboardView::makeMetricGrid(QWidget *parent) const
{
    auto *grid = new QWidget(parent);
    grid->setObjectName(u"metricGrid"_s);
    auto *layout = new MetricGridLayout(columns, 12, grid);
    for (const Metric &metric : m_viewModel->snapshot().metrics)
        layout->addWidget(new MetricCard(metric, grid));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    grid->setSizePolicy(policy);
    return grid;
}

QWidget *DashboardView::makeSectionPreview(AppSection section, const QList<FeedItem> &items, QWidget *parent) const
{
    auto *preview = new QWidget(parent);
    preview->setObjectName(u"sectionPreview"_s);
    preview->setProperty("section", section.id());
    auto *stack = new QVBoxLayout(preview);
    stack->setContentsMargins(0, previewTopPadding, 0, 0);
    stack->setSpacing(previewSpacing);
    stack->addWidget(sectionLabel(section, preview));
    for (const FeedItem &item : items)
        stack->addWidget(new FeedRow(item, preview));
    return preview;
}
