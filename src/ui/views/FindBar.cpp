/*
 * Builds a one-row find bar and reports what happens in it through signals. Typing goes out as
 * textChanged; the owner filters and answers with setCount, which writes the label and, for typed
 * text, emits counted. The close button and Esc both end in closeRequested, and neither hides the
 * bar here. An event filter on the field lets the bar see Esc and Down before the line edit does.
 */
#include "ui/views/FindBar.h"

#include "ui/style/Style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QToolButton>

using namespace Qt::StringLiterals;

FindBar::FindBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"findBar"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Style::standardPadding, 4, Style::standardPadding, 4);
    row->setSpacing(8);

    m_field = new QLineEdit(this);
    m_field->setObjectName(u"findLineEdit"_s);
    m_field->setPlaceholderText(tr("Find"));
    m_field->setAccessibleName(tr("Find"));
    m_field->setAccessibleDescription(tr("Shows only the entries whose texts contain what is typed"));
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &FindBar::textChanged);
    row->addWidget(m_field, 1);

    m_count = new QLabel(this);
    m_count->setObjectName(u"findCountLabel"_s);
    row->addWidget(m_count);

    m_close = new QToolButton(this);
    m_close->setObjectName(u"findCloseButton"_s);
    m_close->setText(u"✕"_s);
    m_close->setAutoRaise(true);
    m_close->setAccessibleName(tr("Close find"));
    m_close->setToolTip(tr("Close find (Esc)"));
    connect(m_close, &QToolButton::clicked, this, &FindBar::closeRequested);
    row->addWidget(m_close);
}

QString FindBar::text() const
{
    return m_field->text();
}

void FindBar::clear()
{
    // Silences the field until the function returns, so textChanged is not passed on. The count
    // label keeps its old text until the next setCount.
    const QSignalBlocker quiet(m_field);
    m_field->clear();
}

void FindBar::open()
{
    show();
    // The focus before the selection: with the shortcut as the reason the
    // field would select its text before the focus is told, and screen
    // readers would move there without a word.
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->selectAll();
}

void FindBar::openTyping(const QString &typed)
{
    open();
    // open() leaves the old text selected and insert() replaces a selection, so the order of the
    // two calls is what makes the new text take its place.
    m_field->insert(typed);
}

QString FindBar::noMatchesText()
{
    return tr("No matches");
}

void FindBar::setCount(qsizetype matching, qsizetype total)
{
    const QLocale locale;
    // Checked before the number of matches, so an empty field shows nothing even when `matching`
    // is 0.
    if (m_field->text().isEmpty())
        m_count->clear();
    else if (matching == 0)
        m_count->setText(noMatchesText());
    else
        //: how many entries match of all in the list, "12 of 340"
        m_count->setText(tr("%1 of %2").arg(locale.toString(matching), locale.toString(total)));
    m_count->setAccessibleName(m_count->text());
    if (!m_count->text().isEmpty())
        Q_EMIT counted(m_count->text());
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Esc with a modifier held goes on to the field; returning true keeps the plain key from
        // it.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            Q_EMIT closeRequested();
            return true;
        }
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            Q_EMIT focusListRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
