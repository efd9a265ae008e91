#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#include <optional>

// What every command of the check tool shares: its two output streams, its
// exit codes, its options and how it reads a document.
namespace Console {

constexpr int exitOk = 0;
constexpr int exitNo = 1;
constexpr int exitUsage = 2;

QTextStream &out();
QTextStream &err();

// Prints the usage to standard error; returns exitUsage.
int usage();

// The object on one line of standard output.
void printJson(const QJsonObject &json);

// A command's arguments: the options it knows, and the rest in order.
struct Options
{
    bool json = false;              // --json: one JSON object on standard output
    bool strict = false;            // --strict: a warning fails the check
    std::optional<QString> current; // --current VERSION (appcast only)
    QStringList positional;
};

// None when an option is unknown to the command or lacks its value.
std::optional<Options> parseOptions(const QStringList &args, bool forAppcast = false);

// The bytes of FILE, or of standard input for "-"; none (with the reason on
// standard error) when they can't be read.
std::optional<QByteArray> readInput(const QString &path);

} // namespace Console
