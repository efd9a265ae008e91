#include "ui/shell/Announcer.h"

using namespace Qt::StringLiterals;

Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"announcer"_s);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
}

void Announcer::announce(const QString &text)
{
    if (text.isEmpty())
        return;
    setAccessibleName(text);
    // A notification is spoken as it is shown, so every announcement shows
    // it anew, also one that repeats the last.
    hide();
    show();
}
