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
    // Whether the entry is new since the user last looked: marked, and said.
    bool isNew() const { return m_isNew; }
    void setNew(bool isNew);

    // An entry as assistive technology reads it in one go: what the row shows
    // (title, subtitle, badge, meta), whether it is unread and whether it is new.
    static QString spokenText(const FeedItem &item, bool isNew = false);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    FeedItem m_item;
    bool m_isNew = false;
    // Layouts ask for the same widths again and again; a long text costs
    // each time.
    mutable QHash<int, int> m_heights;
};
