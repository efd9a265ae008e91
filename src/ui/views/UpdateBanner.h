#pragma once

#include "ui/wiring/LinkOpener.h"
#include "update/AppUpdate.h"

#include <QWidget>

class QPushButton;

// Announces a newer version: the version, the release notes (two lines at
// most) and, when the update has a download link, a "Download" button that
// hands that link to `openURL`. Built anew for every update; keeps no state.
class UpdateBanner : public QWidget
{
    Q_OBJECT

public:
    UpdateBanner(AppUpdate update, OpenURL openURL, QWidget *parent = nullptr);

    const AppUpdate &update() const { return m_update; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppUpdate m_update;
    OpenURL m_openURL;
};
