#pragma once

#include "model/AppSection.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

class QListWidget;

// The sidebar's column: the application's name over the list of the places
// (Dashboard, the four sections, Settings, each section with its number of
// new entries), on a shade of the window colour.
// The chosen place is the list's selection; at a start nothing is chosen,
// and the keys, once they come to the list, start on the row of the place
// shown, marked but not chosen.
class Sidebar : public QWidget
{
    Q_OBJECT

public:
    // The places that are no section: a section's place is its raw value.
    static const QString dashboardPlace;
    static const QString settingsPlace;
    // The size of the rows' icons, and of the window's others.
    static constexpr QSize iconSize{18, 18};

    explicit Sidebar(QWidget *parent = nullptr);

    // The list of the places, a row each, settings last.
    QListWidget *places() const { return m_places; }
    // The icons of the rows, by name.
    static QStringList iconNames();

    // The place the detail area shows, whose row the keys start on.
    QString shownPlace() const { return m_shownPlace; }
    void setShownPlace(const QString &place) { m_shownPlace = place; }
    // Makes the row of `place` current; false, and nothing changes, for a
    // place the sidebar does not have.
    bool choose(const QString &place);

    // Shows beside the section's name how many of its entries are new (none
    // for 0), and says it with the name: "Orders, 2 new".
    void setNewCount(AppSection section, int count);

    // Shades the column from the window's palette and tints the rows' icons
    // with it.
    void followPalette(const QPalette &window);

Q_SIGNALS:
    // A row was chosen.
    void placeChosen(const QString &place);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rowOf(const QString &place) const;

    QListWidget *m_places = nullptr;
    QString m_shownPlace;
};
