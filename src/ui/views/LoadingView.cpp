/*
 * Shows a busy bar over a label and, when built with a view model, follows its load progress. Each
 * loadProgressChanged runs showProgressOf, which reads the progress afresh and hands it to two
 * static helpers: progressText for the words, showProgress for the bar. The helpers work on their
 * arguments alone and need no LoadingView.
 */
#include "ui/views/LoadingView.h"

#include "ui/style/StyledLabel.h"

#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

LoadingView::LoadingView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"loadingView"_s);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch();

    m_busy = new QProgressBar(this);
    m_busy->setObjectName(u"loadingBusy"_s);
    // A range of 0 to 0 turns a QProgressBar into a moving busy indicator.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(120, 6);
    m_busy->setAccessibleName(text());
    column->addWidget(m_busy, 0, Qt::AlignHCenter);

    m_label = new StyledLabel(text(), TextStyle::body, QFont::Normal, Foreground::secondary, this);
    m_label->setObjectName(u"loadingLabel"_s);
    m_label->setAlignment(Qt::AlignCenter);
    column->addWidget(m_label);
    column->addStretch();
}

LoadingView::LoadingView(const AppViewModel *viewModel, QWidget *parent)
    : LoadingView(parent)
{
    connect(viewModel, &AppViewModel::loadProgressChanged, this, [this, viewModel] { showProgressOf(viewModel); });
    // The signal tells only of later changes, so the present state is shown once here.
    showProgressOf(viewModel);
}

void LoadingView::showProgressOf(const AppViewModel *viewModel)
{
    const QString shown = progressText(viewModel->loadProgress());
    m_label->setText(shown);
    // The plain text is already the bar's accessible name; it is not repeated as the description.
    m_busy->setAccessibleDescription(shown == text() ? QString() : shown);
    showProgress(m_busy, viewModel->loadProgress());
}

QString LoadingView::text()
{
    return tr("Loading…");
}

QString LoadingView::progressText(const std::optional<AppViewModel::LoadProgress> &progress)
{
    if (!progress || progress->received <= 0)
        return text();
    const QLocale locale;
    constexpr auto format = QLocale::DataSizeTraditionalFormat;
    if (!progress->total)
        return tr("Loading… %1").arg(locale.formattedDataSize(progress->received, 1, format));
    // Both in the total's unit: "45 of 150 MB".
    const qint64 total = *progress->total;
    int power = 0;
    // Finds the largest power of 1024 that fits in the total, at most the third. 150 MB is
    // 157286400 bytes, past 2^20 but short of 2^30, so `power` ends at 2.
    while (power < 3 && total >= (qint64(1) << (10 * (power + 1))))
        ++power;
    const double unit = double(qint64(1) << (10 * power));
    // One decimal for totals under 10 units, as in "1.2 of 2.5 MB"; none for larger totals or
    // plain bytes.
    const int decimals = power > 0 && total / unit < 10 ? 1 : 0;
    const QString received = locale.toString(double(progress->received) / unit, 'f', decimals);
    return tr("Loading… %1 of %2").arg(received, locale.formattedDataSize(total, decimals, format));
}

void LoadingView::showProgress(QProgressBar *bar, const std::optional<AppViewModel::LoadProgress> &progress)
{
    if (!progress || !progress->total) {
        bar->setRange(0, 0);
        return;
    }
    constexpr int steps = 1000;
    bar->setRange(0, steps);
    // Multiplied before dividing, since the integer share alone would be 0 until the end: 45 of
    // 150 gives 300 steps. A total of 0 divides by 1, and bytes beyond the total stop at 1000.
    bar->setValue(int(std::min<qint64>(steps, progress->received * steps / std::max<qint64>(1, *progress->total))));
}
