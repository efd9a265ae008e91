#pragma once

#include <QWidget>

// The notice shown while the application works offline on sample data. Its
// text is fixed, whatever made the application go offline.
class OfflineBanner : public QWidget
{
    Q_OBJECT

public:
    explicit OfflineBanner(QWidget *parent = nullptr);

    static QString text();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
