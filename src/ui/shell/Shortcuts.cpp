#include "ui/shell/Shortcuts.h"

#include "ui/screens/SectionView.h"
#include "ui/shell/Announcer.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QListWidget>
#include <QShortcut>
#include <QWidget>

namespace {

void chooseRow(QListWidget *places, Announcer *announcer, int row)
{
    // The focus first, then the row: screen readers read the row that
    // becomes current in the focused list, that is, the place just opened.
    // A row that already is current changes nothing they would read (coming
    // from elsewhere, they read the list alone), so its place is said.
    const bool unchanged = places->currentRow() == row;
    places->setFocus(Qt::ShortcutFocusReason);
    places->setCurrentRow(row);
    if (unchanged)
        announcer->announce(places->item(row)->text());
}

} // namespace

void Shortcuts::install(QWidget *window, QListWidget *places, Announcer *announcer, Actions actions)
{
    const auto add = [window](const QList<QKeySequence> &keys, auto slot,
                              Qt::ShortcutContext context = Qt::WindowShortcut) {
        auto *shortcut = new QShortcut(window);
        shortcut->setKeys(keys);
        shortcut->setContext(context);
        QObject::connect(shortcut, &QShortcut::activated, window, slot);
    };
    add({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}, actions.refresh);
    // Ctrl+1 to Ctrl+6 choose the sidebar's rows, Ctrl+, the settings.
    for (int row = 0; row < places->count(); ++row)
        add({QKeySequence(Qt::CTRL | (Qt::Key_1 + row))},
            [places, announcer, row] { chooseRow(places, announcer, row); });
    add({QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        [places, announcer] { chooseRow(places, announcer, places->count() - 1); });
    add(QKeySequence::keyBindings(QKeySequence::Find), actions.find);
    // Shown beside "Mark All as Seen" in a section list's menu.
    add({SectionView::markAllSeenKey()}, actions.markAllSeen);
    // The program has no menus: the platform's Close keys (Ctrl+W) close the
    // window, its Quit keys (Ctrl+Q) quit from anywhere.
    add(QKeySequence::keyBindings(QKeySequence::Close), &QWidget::close);
    add(
        QKeySequence::keyBindings(QKeySequence::Quit), [] { QCoreApplication::quit(); }, Qt::ApplicationShortcut);
}
