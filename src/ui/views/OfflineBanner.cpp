#include "ui/views/OfflineBanner.h"

#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/style/SymbolView.h"
#include "ui/views/CardBackground.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int bannerPadding = 10;
constexpr qreal bannerRadius = 10;
constexpr int iconGap = 6; // between the icon and the text

} // namespace

OfflineBanner::OfflineBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"offlineBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(bannerPadding, bannerPadding, bannerPadding, bannerPadding);
    row->setSpacing(iconGap);

    auto *icon = new SymbolView(u"wifi.slash"_s, TextStyle::caption, Foreground::primary, this);
    icon->setObjectName(u"offlineBannerIcon"_s);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *label = new StyledLabel(text(), TextStyle::caption, this);
    label->setObjectName(u"offlineBannerText"_s);
    row->addWidget(label, 1);
    setAccessibleName(text());
    setAccessibleDescription(tr("The backend could not be reached. The details are in Settings."));

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString OfflineBanner::text()
{
    return tr("Offline — showing sample data. Start the backend to sync.");
}

int OfflineBanner::heightForWidth(int width) const
{
    return layoutHeightForWidth(this, width);
}

void OfflineBanner::paintEvent(QPaintEvent *)
{
    paintCardBackground(this, bannerRadius, Style::withOpacity(Style::yellow(), 0.18));
}
