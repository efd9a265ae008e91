#pragma once

#include "ui/screens/Screen.h"
#include "ui/views/MetricGridLayout.h"
#include "ui/wiring/LinkOpener.h"

class AppSection;
class AppViewModel;
struct FeedItem;
class QScrollArea;
class QVBoxLayout;

// The first screen: the application's name and the snapshot's headline, the
// update and offline banners when they apply, one card per metric in an
// adaptive grid, and the first entries of each section. Keeps no data: it
// rebuilds its content from the application state after every change.
class DashboardView : public Screen
{
    Q_OBJECT

public:
    // The grid's column rule; the same wherever the dashboard is shown.
    static constexpr AdaptiveColumns columns{150, 12};
    // How many entries of a section the dashboard previews.
    static constexpr qsizetype previewLimit = 4;

    DashboardView(AppViewModel *viewModel, OpenURL openURL, QWidget *parent = nullptr);

    QString navigationTitle() const override { return {}; }
    bool canRefresh() const override { return true; }

private:
    void redraw();
    QWidget *makeHeader(QWidget *parent) const;
    QWidget *makeMetricGrid(QWidget *parent) const;
    QWidget *makeSectionPreview(AppSection section, const QList<FeedItem> &items, QWidget *parent) const;

    AppViewModel *m_viewModel;
    OpenURL m_openURL;
    QScrollArea *m_scrollArea;
    QWidget *m_content;
    QVBoxLayout *m_stack;
};
