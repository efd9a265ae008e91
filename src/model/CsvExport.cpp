#include "model/CsvExport.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QSaveFile>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// Output is collected as text and converted to UTF-8 a block at a time, so a
// million entries cost a few hundred conversions, not millions.
constexpr qsizetype blockChars = 64 * 1024;

bool needsQuotes(QStringView text)
{
    for (const QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    }
    return false;
}

// Spreadsheets run a cell that starts with one of these as a formula.
bool looksLikeFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@';
}

void appendField(QString &out, QStringView text)
{
    const bool formula = looksLikeFormula(text);
    if (!formula && !needsQuotes(text)) {
        out += text;
        return;
    }
    out += u'"';
    if (formula)
        out += u'\'';
    for (const QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

void appendRow(QString &out, const FeedItem &item)
{
    appendField(out, item.id);
    out += u',';
    appendField(out, item.title);
    out += u',';
    appendField(out, item.subtitle);
    out += u',';
    if (item.meta)
        appendField(out, *item.meta);
    out += u',';
    if (item.badge)
        appendField(out, *item.badge);
    out += u',';
    if (item.unread)
        out += *item.unread ? u"true"_s : u"false"_s;
    out += u"\r\n"_s;
}

// Writes until all is written or a write fails: a write the disk fills up
// in the middle of is short without an error, and only the next one says why.
bool writeAll(QIODevice &device, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = device.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// The reason of the failure that just happened, in words; errno is cleared
// before each step so that it names the step's own failure.
QString failureOf(const QFileDevice &file)
{
    return CsvExport::failureText(errno, file.errorString());
}

} // namespace

namespace CsvExport {

QByteArray preamble(Encoding encoding)
{
    return encoding == Encoding::utf8WithByteOrderMark ? "\xef\xbb\xbf"_ba : QByteArray();
}

QByteArray headerRow()
{
    return "id,title,subtitle,meta,badge,unread\r\n"_ba;
}

QByteArray row(const FeedItem &item)
{
    QString out;
    appendRow(out, item);
    return out.toUtf8();
}

bool write(QIODevice &device, const Feed &feed, const QList<qsizetype> &positions, Encoding encoding)
{
    if (!writeAll(device, preamble(encoding) + headerRow()))
        return false;
    QString block;
    block.reserve(blockChars + 1024);
    for (const qsizetype position : positions) {
        appendRow(block, feed.at(position));
        if (block.size() >= blockChars) {
            if (!writeAll(device, block.toUtf8()))
                return false;
            block.clear();
        }
    }
    return block.isEmpty() || writeAll(device, block.toUtf8());
}

std::optional<QString> save(const QString &path, const Feed &feed, const QList<qsizetype> &positions, Encoding encoding)
{
    // The entries go to a temporary file beside the target, which replaces
    // the target only once it is complete and on disk. Unbuffered, so that
    // a failed write is the system's own and its reason is still known.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failureOf(file);
    errno = 0;
    if (!write(file, feed, positions, encoding)) {
        const QString reason = failureOf(file);
        file.cancelWriting();
        return reason;
    }
    errno = 0;
    if (!file.commit())
        return failureOf(file);
    return std::nullopt;
}

QString failureText(int errorNumber, const QString &systemText)
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("CsvExport", "No space left on the device.");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("CsvExport", "No permission to write there.");
    case EROFS:
        return QCoreApplication::translate("CsvExport", "The device is read-only.");
    case ENAMETOOLONG:
        return QCoreApplication::translate("CsvExport", "The file name is too long.");
    case EFBIG:
        return QCoreApplication::translate("CsvExport", "The file is too large for the device.");
    case ENOENT:
    case ENOTDIR:
        return QCoreApplication::translate("CsvExport", "The folder does not exist.");
    default:
        return systemText.isEmpty() ? QCoreApplication::translate("CsvExport", "The file could not be written.")
                                    : systemText;
    }
}

QString tabSeparatedLine(const FeedItem &item)
{
    // A tab or line break inside a text would start another cell or row.
    const auto cell = [](QString text) {
        for (QChar &c : text) {
            if (c == u'\t' || c == u'\n' || c == u'\r')
                c = u' ';
        }
        return text;
    };
    return cell(item.title) + u'\t' + cell(item.subtitle) + u'\t' + cell(item.meta.value_or(QString())) + u'\t'
        + cell(item.badge.value_or(QString()));
}

} // namespace CsvExport
