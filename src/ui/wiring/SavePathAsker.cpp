/*
 * Wraps Qt's save dialog as a callback that returns the chosen path and type.
 */
#include "ui/wiring/SavePathAsker.h"

#include <QFileDialog>

#include <algorithm>

using namespace Qt::StringLiterals;

AskSavePath systemSavePathAsker()
{
    return [](QWidget *parent, const QString &caption, const QString &suggestedPath,
              const QStringList &types) -> std::optional<SaveChoice> {
        QString chosenType = types.value(0);
        const QString path = QFileDialog::getSaveFileName(parent, caption, suggestedPath, types.join(u";;"_s),
                                                          &chosenType);
        if (path.isEmpty())
            return std::nullopt;
        // indexOf() gives -1 for a filter that isn't among the types, as with an empty list; that
        // becomes 0.
        return SaveChoice{path, std::max<qsizetype>(0, types.indexOf(chosenType))};
    };
}
