#pragma once

#include "model/AppSnapshot.h"

#include <QWidget>

// One dashboard figure as a card: the label in capitals, the value, and the
// detail when there is one. As tall as its lines; never stretched.
class MetricCard : public QWidget
{
    Q_OBJECT

public:
    explicit MetricCard(Metric metric, QWidget *parent = nullptr);

    const Metric &metric() const { return m_metric; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Metric m_metric;
};
