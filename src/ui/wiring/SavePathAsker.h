#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// Where the user chose to save a file, and which of the offered file types
// (an index into them).
struct SaveChoice
{
    QString path;
    qsizetype type = 0;
};

// Asks the user where to save a file, suggesting `suggestedPath` and
// offering `types` (dialog filters such as "CSV (*.csv)"), the first chosen;
// nothing when the user cancels. The application passes the platform's save
// dialog; tests pass one that answers with a choice of their own.
using AskSavePath = std::function<std::optional<SaveChoice>(QWidget *parent, const QString &caption,
                                                            const QString &suggestedPath, const QStringList &types)>;

AskSavePath systemSavePathAsker();
