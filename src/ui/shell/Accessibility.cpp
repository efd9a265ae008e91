#include "ui/shell/Accessibility.h"

#include "ui/shell/Announcer.h"
#include "ui/shell/RootView.h"
#include "ui/views/FeedRow.h"
#include "ui/views/MetricCard.h"
#include "ui/views/OfflineBanner.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGuiApplication>

namespace {

// A widget read as one piece: its name and description say all it shows, so
// its labels are not offered again one by one (flat review would read a
// card's label and value on separate lines).
class WholeWidget : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

// The offline banner: a button whose press opens the settings.
class OfflineBannerAccessible : public WholeWidget
{
public:
    explicit OfflineBannerAccessible(OfflineBanner *banner)
        : WholeWidget(banner, QAccessible::Button)
    {
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            static_cast<OfflineBanner *>(widget())->activate();
    }
};

// The application under the name users know it by, not its program's file
// name, which it otherwise goes by.
class NamedApplication : public QAccessibleApplication
{
public:
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !QGuiApplication::applicationDisplayName().isEmpty())
            return QGuiApplication::applicationDisplayName();
        return QAccessibleApplication::text(t);
    }
};

// Qt asks once per class of the object's hierarchy, most derived first; the
// answer depends on the object's type, never on a class name spelt here.
QAccessibleInterface *accessibleFor(const QString &, QObject *object)
{
    if (object && object == qApp)
        return new NamedApplication;
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // A top-level window of ours is a frame: screen readers read its title
    // from there. Embedded (in a test, say), it is a plain widget.
    if (qobject_cast<RootView *>(widget))
        return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
    if (qobject_cast<Announcer *>(widget))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (auto *banner = qobject_cast<OfflineBanner *>(widget))
        return new OfflineBannerAccessible(banner);
    if (qobject_cast<MetricCard *>(widget) || qobject_cast<FeedRow *>(widget))
        return new WholeWidget(widget, QAccessible::StaticText);
    return nullptr;
}

} // namespace

void Accessibility::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
}
