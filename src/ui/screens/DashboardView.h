#pragma once

#include "ui/screens/Screen.h"
#include "ui/views/MetricGridLayout.h"
#include "ui/wiring/LinkOpener.h"

#include <QList>

class AppViewModel;
class LoadingView;
class OfflineBanner;
class QScrollArea;
class QVBoxLayout;
class StyledLabel;
class UpdateBanner;

// The first screen: the application's name and the snapshot's headline, the
// update and offline banners when they apply, one card per metric in an
// adaptive grid, and the first entries of each section. Keeps no data: it
// redraws from the application state after every change, keeping the widgets
// that are still wanted and giving them their new texts, so a redraw makes
// or deletes only what came or went.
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
    class SectionPreview;

    void redraw();
    void showHeader(bool wanted);
    void showUpdateBanner();
    void showLoading(bool wanted);
    void showOfflineBanner(bool wanted);
    void showMetrics(bool wanted);
    void showPreviews(bool wanted);
    void place(const QList<QWidget *> &parts);
    void orderTabStops();

    AppViewModel *m_viewModel;
    OpenURL m_openURL;
    QScrollArea *m_scrollArea;
    QWidget *m_content;
    QVBoxLayout *m_stack;
    // The parts of the content, each there only while it is wanted.
    QWidget *m_header = nullptr;
    StyledLabel *m_title = nullptr;
    StyledLabel *m_headline = nullptr;
    UpdateBanner *m_updateBanner = nullptr;
    LoadingView *m_loading = nullptr;
    OfflineBanner *m_offlineBanner = nullptr;
    QWidget *m_grid = nullptr;
    QList<SectionPreview *> m_previews; // in section order, only sections with entries
};
