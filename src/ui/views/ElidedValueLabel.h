#pragma once

#include <QLabel>

// A value on one line that gives way to its row's label: too wide for the
// room it gets, it is drawn cut with an ellipsis at its end, while text(),
// the tooltip and the accessible name keep the whole of it. A word-wrapped
// label cannot break a long address and would push its label out instead.
class ElidedValueLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedValueLabel(QWidget *parent = nullptr);

    // The whole value: shown, cut where it must be, and in the tooltip and
    // the accessible name.
    void setValue(const QString &text);
    // Whether the value is drawn cut at the present width.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString shown() const;
};
