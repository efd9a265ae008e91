#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

class QLabel;

// The notice shown while the application works offline on sample data: a
// fixed text and, beneath it, why the last load failed (one line, the whole
// message in the tooltip). Activating it (click, Enter, Space) asks for the
// settings, where the backend address is. Assistive technology reads it as a
// button named with the text, the message and what it does as its description.
class OfflineBanner : public QWidget
{
    Q_OBJECT

public:
    explicit OfflineBanner(std::optional<QString> message = {}, QWidget *parent = nullptr);

    static QString text();
    // The text over the last real figures, received at `receivedAt`:
    // "Offline — showing the figures of Tuesday 14:05".
    static QString text(const QDateTime &receivedAt);
    // The text for what is shown: sample data (none) or figures received then.
    static QString textFor(const std::optional<QDateTime> &receivedAt)
    {
        return receivedAt ? text(*receivedAt) : text();
    }
    // When the figures shown were received; none for sample data.
    static QString receivedWhen(const QDateTime &receivedAt);

    // Sample data (none) or the last figures received, and when.
    void setFiguresReceived(const std::optional<QDateTime> &receivedAt);

    // The failure's message; none hides the second line.
    void setMessage(const std::optional<QString> &message);

    // What a click, Enter, Space or the press of assistive technology does.
    void activate() { Q_EMIT activated(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class ElidedLabel;
    ElidedLabel *m_message = nullptr;
    QLabel *m_text = nullptr;
};
