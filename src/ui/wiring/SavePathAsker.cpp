/*
 * Wraps Qt's save dialog in a callable that blocks until the user answers and filters the listing
 * to CSV files.
 */
#include "ui/wiring/SavePathAsker.h"

#include <QCoreApplication>
#include <QFileDialog>

AskSavePath systemSavePathAsker()
{
    return [](QWidget *parent, const QString &caption, const QString &suggestedPath) {
        const QString filter = QCoreApplication::translate("SavePathAsker", "CSV files (*.csv)");
        return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
    };
}
