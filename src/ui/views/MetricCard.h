#pragma once

#include "model/AppSnapshot.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;
class StyledLabel;

// One dashboard figure as a card: the label in capitals, the value, and the
// detail when there is one. As tall as its lines; never stretched.
class MetricCard : public QWidget
{
    Q_OBJECT

public:
    explicit MetricCard(Metric metric, QWidget *parent = nullptr);

    const Metric &metric() const { return m_metric; }
    // Shows another figure in the same card: its texts, name and height.
    void setMetric(Metric metric);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    // The paint device's metric() stays reachable beside the figure's.
    using QWidget::metric;
    void paintEvent(QPaintEvent *event) override;

private:
    void showFigure(const Metric &metric);

    Metric m_metric;
    QVBoxLayout *m_stack = nullptr;
    StyledLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
    StyledLabel *m_detail = nullptr; // only while the figure has a detail
};
