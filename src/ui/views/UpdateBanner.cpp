#include "ui/views/UpdateBanner.h"

#include "ui/style/ShownText.h"
#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/style/SymbolView.h"
#include "ui/views/CardBackground.h"
#include "ui/views/LayoutHeight.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int padding = 12;
constexpr int spacing = 12;
constexpr qreal radius = 12;

} // namespace

UpdateBanner::UpdateBanner(AppUpdate update, OpenURL openURL, QWidget *parent)
    : QWidget(parent)
    , m_update(std::move(update))
    , m_openURL(std::move(openURL))
{
    setObjectName(u"updateBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(spacing);

    auto *icon = new SymbolView(u"arrow.down.circle.fill"_s, TextStyle::title3, Foreground::accent, this);
    icon->setObjectName(u"updateBannerIcon"_s);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *title = new StyledLabel(tr("Update available — v%1").arg(m_update.version), TextStyle::subheadline,
                                  QFont::DemiBold, Foreground::primary, this);
    title->setObjectName(u"updateBannerTitle"_s);
    column->addWidget(title);
    if (!m_update.notes.isEmpty()) {
        auto *notes = new StyledLabel(m_update.notes, TextStyle::caption, QFont::Normal, Foreground::secondary, this);
        notes->setObjectName(u"updateBannerNotes"_s);
        notes->setMaximumLines(2);
        column->addWidget(notes);
    }
    row->addLayout(column, 1);
    setAccessibleName(title->text());
    setAccessibleDescription(m_update.notes.isEmpty() ? tr("A newer version of the application is available.")
                                                      : shownText(m_update.notes));

    // The link is chosen once, when the banner is built.
    if (const std::optional<QUrl> link = m_update.downloadLink()) {
        auto *download = new QPushButton(tr("Download"), this);
        download->setObjectName(u"downloadButton"_s);
        download->setProperty("prominent", true);
        download->setCursor(Qt::PointingHandCursor);
        download->setDefault(true);
        download->setAccessibleDescription(tr("Opens the download of version %1 in the browser").arg(m_update.version));
        download->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                u" padding: 5px 14px; font-weight: 600; }"
                                u"QPushButton:hover { background: %2; }"
                                u"QPushButton:pressed { background: %3; }"_s.arg(Style::accent().name(),
                                                                                 Style::accent().lighter(110).name(),
                                                                                 Style::accent().darker(115).name()));
        connect(download, &QPushButton::clicked, this, [this, url = *link] {
            if (m_openURL)
                m_openURL(url);
        });
        row->addWidget(download, 0, Qt::AlignVCenter);
    }

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int UpdateBanner::heightForWidth(int width) const
{
    return layoutHeightForWidth(this, width);
}

void UpdateBanner::paintEvent(QPaintEvent *)
{
    paintCardBackground(this, radius, Style::withOpacity(Style::accent(), 0.12));
}
