#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// A slim bar with a text field for finding entries in a list, how many match,
// and a close button. Esc in the field closes it, Down hands the focus on.
// It only tells what was typed; whoever shows it filters.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    explicit FindBar(QWidget *parent = nullptr);

    QString text() const;
    // Empties the field without announcing it.
    void clear();
    // Shows the bar with the field focused and its text selected.
    void open();
    // Shows the bar with `typed` in place of its text, as if typed into it.
    void openTyping(const QString &typed);
    // "N of M", or "No matches"; nothing while no text is typed.
    void setCount(qsizetype matching, qsizetype total);

    static QString noMatchesText();

Q_SIGNALS:
    void textChanged(const QString &text);
    void closeRequested();
    void focusListRequested();
    // A count for typed text was shown ("3 of 12", "No matches"): what the
    // window says as the typing narrows the list.
    void counted(const QString &count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_close = nullptr;
};
