#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks the user where to save a file, suggesting `suggestedPath`; empty when
// the user cancels. The application passes the platform's save dialog; tests
// pass one that answers with a path of their own.
using AskSavePath = std::function<QString(QWidget *parent, const QString &caption, const QString &suggestedPath)>;

AskSavePath systemSavePathAsker();
