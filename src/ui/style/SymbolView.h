#pragma once

#include "ui/style/Style.h"

#include <QWidget>

// An icon of the set shown at the size of a text style, in a foreground level
// of the current palette (repainted when the palette changes). An unknown
// name leaves the space empty.
class SymbolView : public QWidget
{
    Q_OBJECT

public:
    SymbolView(const QString &systemName, TextStyle style, Foreground level, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    TextStyle m_style;
    Foreground m_level;
};
