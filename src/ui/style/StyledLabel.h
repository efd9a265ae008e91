#pragma once

#include "ui/style/Style.h"

#include <QLabel>

// A label drawn in a text style and foreground level. Keeps them when the
// application font or the palette changes (for instance to a dark one).
class StyledLabel : public QLabel
{
    Q_OBJECT

public:
    StyledLabel(const QString &text, TextStyle style, QWidget *parent = nullptr);
    StyledLabel(const QString &text, TextStyle style, QFont::Weight weight, Foreground level,
                QWidget *parent = nullptr);

    Foreground foregroundLevel() const { return m_level; }
    // At most this many lines (0: no limit); the last shown line is elided.
    void setMaximumLines(int lines);
    // Shows at most the first part of a long text (shownText).
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    TextStyle m_style;
    QFont::Weight m_weight;
    Foreground m_level;
    int m_maxLines = 0;
    bool m_restyling = false;
};
