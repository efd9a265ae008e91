#pragma once

#include <QProxyStyle>

class QPainter;
class QWidget;

// What every widget of the window shares, drawn once: the accent ring where
// the keyboard is (stock widgets and the ones that paint themselves alike)
// and the palette, light or dark, tinted with the accent. Every other element
// is the desktop's own style's.
class AppStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // The application's style, made and set on first use (before the first
    // widget is polished, that is cheapest).
    static AppStyle *install();

    // Dark follows the desktop's preference; otherwise the desktop's own
    // palette. The application's palette is worked out again at once, so
    // every window, menu and dialog follows.
    bool isDark() const { return m_dark; }
    void setDark(bool dark);

    void polish(QPalette &palette) override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // A push button with this property set true is the one a view leads
    // to: filled with the accent, its label white, its ring white.
    static constexpr const char *prominentProperty = "prominent";

    // A widget's corner radius for its ring, where its shape is rounder than a row's.
    static constexpr const char *focusRadiusProperty = "focusRingRadius";
    static constexpr qreal defaultFocusRadius = 6;

    // Asks `widget`'s style for the ring around `rect` (the whole widget unless
    // given), on `background` (the window colour unless given); for widgets
    // that paint themselves.
    static void drawFocusFrame(QPainter *painter, const QWidget *widget, const QRect &rect,
                               const QColor &background = QColor());
    static void drawFocusFrame(QWidget *widget);

private:
    explicit AppStyle(const QString &baseStyle);

    bool m_dark = false;
};
