#pragma once

#include <QListView>

// The list of a section screen: one column of rows, laid out from numbers
// alone. Every row has one height unless the rows were measured, so showing,
// resizing or scrolling a list costs the same for ten rows as for a million:
// nothing is kept per row. A short list can measure its rows (each its own
// height from the delegate, at the width shown) and keeps those heights until
// its rows change.
//
// It is a QListView to the rest of the system (assistive technology publishes
// it as a list of entries), but none of QListView's own per-item layout is
// built: position, painting, hit-testing and keyboard movement are its own.
class SectionListView : public QListView
{
    Q_OBJECT

public:
    explicit SectionListView(QWidget *parent = nullptr);

    // The height of every row while the rows are not measured.
    void setUniformRowHeight(int height);

    // Gives each row the height the delegate asks for at the viewport's
    // width. Kept until the rows are reset, inserted or removed, or the
    // uniform height changes.
    void measureRows();
    bool rowsMeasured() const { return measured(); }

    int rowHeight(int row) const;
    // Where a row starts and which row holds a point, in content coordinates
    // (0 at the top of the first row); -1 past the last row.
    int rowTop(int row) const;
    int rowAt(int y) const;

    // Makes the row current without telling assistive technology: the same
    // entry kept current through new rows is no news.
    void setCurrentRowQuietly(int row);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void doItemsLayout() override;
    void reset() override;
    // Text typed while the list has the focus is told, not looked up here:
    // finding the row it starts would read every row on the UI thread.
    void keyboardSearch(const QString &search) override;

Q_SIGNALS:
    void typedToFind(const QString &text);

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QSize viewportSizeHint() const override;

private:
    int rowCount() const;
    bool measured() const;
    int contentHeight() const;
    QModelIndex indexOfRow(int row) const;
    void forgetMeasuredRows();

    int m_uniformHeight = 1;
    bool m_quiet = false;
    // While measured: each row's top, and the content's height last (one
    // more than the rows).
    QList<int> m_tops;
};
