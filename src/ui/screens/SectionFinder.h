#pragma once

#include "model/Feed.h"

#include <QFuture>
#include <QList>
#include <QObject>

class FindBar;
class QAbstractItemView;
class QWidget;

// The find flow of a section list: the bar opens over the list and closes
// back to the whole list where the user left it; the typed text is searched
// for on the thread pool, and only the answer to the newest question is
// announced. Which entries match is the feed search's rule; the screen shows
// what is found.
class SectionFinder : public QObject
{
    Q_OBJECT

public:
    // `screen` holds both the bar and the list.
    SectionFinder(FindBar *bar, QAbstractItemView *list, QWidget *screen);
    ~SectionFinder() override;

    // The bar is open with text typed into it: the list shows matches only.
    bool isFinding() const;
    void open();
    // Opens the bar with text typed while the list had the focus: typing in
    // a list finds, rather than Qt's jump to a row, which reads every row
    // on the UI thread.
    void openTyping(const QString &typed);
    void close();

    // Forgets the answer to any earlier question. While finding, searches the
    // entries at `positions` in `feed` for the typed text and returns true:
    // found() brings the answer. Otherwise the whole list is to be shown.
    bool search(const Feed &feed, const QList<qsizetype> &positions);

Q_SIGNALS:
    // The typed text changed or the bar closed: the list is to be shown anew.
    void questionChanged();
    // The positions of the entries that match the newest question.
    void found(QList<qsizetype> positions);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FindBar *m_bar;
    QAbstractItemView *m_list;
    QWidget *m_screen;
    QFuture<QList<qsizetype>> m_search;
    quint64 m_serial = 0;
    int m_scrollBeforeFind = 0;
};
