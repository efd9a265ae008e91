#pragma once

#include <QStringList>

// The commands of the check tool. Each takes the arguments after its name and
// returns the exit code.
int snapshotCommand(const QStringList &args);
int fetchCommand(const QStringList &args);
int appcastCommand(const QStringList &args);
int versionCommand(const QStringList &args);
