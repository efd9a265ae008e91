#include "ui/views/LoadingView.h"

#include "ui/style/StyledLabel.h"

#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

LoadingView::LoadingView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"loadingView"_s);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch();

    auto *busy = new QProgressBar(this);
    busy->setObjectName(u"loadingBusy"_s);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(120, 6);
    busy->setAccessibleName(text());
    column->addWidget(busy, 0, Qt::AlignHCenter);

    auto *label = new StyledLabel(text(), TextStyle::body, QFont::Normal, Foreground::secondary, this);
    label->setObjectName(u"loadingLabel"_s);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch();
}

QString LoadingView::text()
{
    return tr("Loading…");
}
