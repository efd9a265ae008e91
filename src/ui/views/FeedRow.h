#pragma once

#include "model/AppSnapshot.h"

#include <QHash>
#include <QWidget>

// One feed entry as a widget, for the dashboard's previews. Its height follows
// its width; it paints through FeedRowPainter.
class FeedRow : public QWidget
{
    Q_OBJECT

public:
    explicit FeedRow(FeedItem item, QWidget *parent = nullptr);

    const FeedItem &item() const { return m_item; }
    // Shows another entry in the same row: its texts, name and height.
    void setItem(FeedItem item);

    // An entry as assistive technology reads it in one go: what the row shows
    // (title, subtitle, badge, meta) and whether it is unread.
    static QString spokenText(const FeedItem &item);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    FeedItem m_item;
    // Layouts ask for the same widths again and again; a long text costs
    // each time.
    mutable QHash<int, int> m_heights;
};
