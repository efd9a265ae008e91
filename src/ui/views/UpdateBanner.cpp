/*
 * Shows an available update as a tinted card: a title with the version, the notes if there are
 * any, and a download button if the update has a link. The constructor and setUpdate() both go
 * through showUpdate(), which creates or deletes the optional parts to suit the update and leaves
 * the others in place. Opening the link is left to the function handed in at construction.
 */
#include "ui/views/UpdateBanner.h"

#include "ui/style/AppStyle.h"
#include "ui/style/ShownText.h"
#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/style/SymbolView.h"
#include "ui/views/CardBackground.h"
#include "ui/views/LayoutHeight.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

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
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(padding, padding, padding, padding);
    m_row->setSpacing(spacing);

    auto *icon = new SymbolView(u"arrow.down.circle.fill"_s, TextStyle::title3, Foreground::accent, this);
    icon->setObjectName(u"updateBannerIcon"_s);
    m_row->addWidget(icon, 0, Qt::AlignVCenter);

    m_column = new QVBoxLayout;
    m_column->setSpacing(2);
    m_title = new StyledLabel(QString(), TextStyle::subheadline, QFont::DemiBold, Foreground::primary, this);
    m_title->setObjectName(u"updateBannerTitle"_s);
    m_column->addWidget(m_title);
    m_row->addLayout(m_column, 1);
    // Comes after the row and column are filled, since it inserts into both: the notes land below
    // the title and the button at the end of the row.
    showUpdate(m_update);

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void UpdateBanner::setUpdate(AppUpdate update)
{
    if (update == m_update)
        return;
    // Stored before it is shown, because the button's click handler reads the member and not the
    // argument.
    m_update = std::move(update);
    showUpdate(m_update);
    updateGeometry();
}

void UpdateBanner::showUpdate(const AppUpdate &update)
{
    m_title->setText(tr("Update available — v%1").arg(update.version));

    // A label that already exists is kept and only gets new text below; it is created on the first
    // update with notes and deleted on one without.
    if (!update.notes.isEmpty() && !m_notes) {
        m_notes = new StyledLabel(QString(), TextStyle::caption, QFont::Normal, Foreground::secondary, this);
        m_notes->setObjectName(u"updateBannerNotes"_s);
        m_notes->setMaximumLines(2);
        m_column->addWidget(m_notes);
        // A child added to a parent already on screen starts out hidden, so it is shown
        // explicitly.
        m_notes->setVisible(true);
    } else if (update.notes.isEmpty()) {
        // The member is null by the time the label is deleted, so the check below skips it and a
        // later update with notes creates a new one. Deleting the label also takes it out of the
        // column, and with no label this does nothing.
        delete std::exchange(m_notes, nullptr);
    }
    if (m_notes)
        m_notes->setText(update.notes);

    // A name set again, even to the same text, is a change assistive
    // technology hears.
    const QString description = update.notes.isEmpty() ? tr("A newer version of the application is available.")
                                                       : shownText(update.notes);
    // Compared with the label's own text, so the accessible name matches what the title holds.
    if (m_title->text() != accessibleName())
        setAccessibleName(m_title->text());
    if (description != accessibleDescription())
        setAccessibleDescription(description);

    // The button leads where the update shown does.
    const std::optional<QUrl> link = update.downloadLink();
    if (link && !m_download) {
        m_download = new QPushButton(tr("Download"), this);
        m_download->setObjectName(u"downloadButton"_s);
        m_download->setProperty(AppStyle::prominentProperty, true);
        m_download->setCursor(Qt::PointingHandCursor);
        m_download->setDefault(true);
        QFont label = m_download->font();
        label.setWeight(QFont::DemiBold);
        m_download->setFont(label);
        // Connected once, when the button is created. The link is looked up at the click, so a
        // button kept from version 1.2 to 1.3 opens the link of 1.3. Without a link or a function
        // to call, the click does nothing.
        connect(m_download, &QPushButton::clicked, this, [this] {
            if (const std::optional<QUrl> url = m_update.downloadLink(); url && m_openURL)
                m_openURL(*url);
        });
        m_row->addWidget(m_download, 0, Qt::AlignVCenter);
        m_download->setVisible(true);
    } else if (!link) {
        delete std::exchange(m_download, nullptr);
    }
    if (m_download) {
        // Runs for a kept button as well, since its description names the version and would
        // otherwise go on naming the earlier one.
        const QString describes = tr("Opens the download of version %1 in the browser").arg(update.version);
        if (describes != m_download->accessibleDescription())
            m_download->setAccessibleDescription(describes);
    }
}

int UpdateBanner::heightForWidth(int width) const
{
    return layoutHeightForWidth(this, width);
}

void UpdateBanner::paintEvent(QPaintEvent *)
{
    paintCardBackground(this, radius, Style::withOpacity(Style::accent(), 0.12));
}
