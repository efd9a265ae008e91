#include "ui/wiring/Accessibility.h"

#include "ui/views/OfflineBanner.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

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

QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (object && object == qApp)
        return new NamedApplication;
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // A top-level window of ours is a frame: screen readers read its title
    // from there. Embedded (in a test, say), it is a plain widget.
    if (className == "RootView"_L1)
        return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
    if (className == "Announcer"_L1)
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (className == "OfflineBanner"_L1)
        return new OfflineBannerAccessible(static_cast<OfflineBanner *>(widget));
    if (className == "MetricCard"_L1 || className == "FeedRow"_L1)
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
