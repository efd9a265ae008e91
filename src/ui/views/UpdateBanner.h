#pragma once

#include "ui/wiring/LinkOpener.h"
#include "update/AppUpdate.h"

#include <QWidget>

class QPushButton;
class QVBoxLayout;
class QHBoxLayout;
class StyledLabel;

// Announces a newer version: the version, the release notes (two lines at
// most) and, when the update has a download link, a "Download" button that
// hands that link to `openURL`. Keeps nothing but the update it shows.
class UpdateBanner : public QWidget
{
    Q_OBJECT

public:
    UpdateBanner(AppUpdate update, OpenURL openURL, QWidget *parent = nullptr);

    const AppUpdate &update() const { return m_update; }
    // Shows another update in the same banner: its texts, notes and link.
    void setUpdate(AppUpdate update);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showUpdate(const AppUpdate &update);

    AppUpdate m_update;
    OpenURL m_openURL;
    QHBoxLayout *m_row = nullptr;
    QVBoxLayout *m_column = nullptr;
    StyledLabel *m_title = nullptr;
    StyledLabel *m_notes = nullptr;    // only while the update has notes
    QPushButton *m_download = nullptr; // only while it has a link
};
