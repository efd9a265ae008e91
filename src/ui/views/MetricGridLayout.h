#pragma once

#include <QLayout>
#include <QList>

// The adaptive column rule of the metric grid: as many columns of at least
// `minimum` as fit, `spacing` apart, sharing the width equally; never fewer
// than one.
struct AdaptiveColumns
{
    int minimum = 150;
    int spacing = 12;

    int count(int width) const;
    int columnWidth(int width) const;
};

// Lays its items out row by row from the leading edge by an adaptive column
// rule. Each item takes the full width of its cell; a row is as tall as its
// tallest item at that width, and every item of it takes that height, so
// that the cards of a row line up at the top and at the bottom. Rows are
// `rowSpacing` apart. Re-flows on every resize.
class MetricGridLayout : public QLayout
{
    Q_OBJECT

public:
    explicit MetricGridLayout(AdaptiveColumns columns, int rowSpacing = 12, QWidget *parent = nullptr);
    ~MetricGridLayout() override;

    const AdaptiveColumns &columns() const { return m_columns; }

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (when `apply`), returning the height used.
    int arrange(const QRect &rect, bool apply) const;

    AdaptiveColumns m_columns;
    int m_rowSpacing;
    QList<QLayoutItem *> m_items;
};
