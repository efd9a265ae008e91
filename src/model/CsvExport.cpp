#include "model/CsvExport.h"

#include <QIODevice>
#include <QSaveFile>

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

bool writeAll(QIODevice &device, const QByteArray &bytes)
{
    return device.write(bytes) == bytes.size();
}

} // namespace

namespace CsvExport {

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

bool write(QIODevice &device, const Feed &feed, const QList<qsizetype> &positions)
{
    if (!writeAll(device, headerRow()))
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

std::optional<QString> save(const QString &path, const Feed &feed, const QList<qsizetype> &positions)
{
    // The entries go to a temporary file beside the target, which replaces
    // the target only once it is complete and on disk.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!write(file, feed, positions)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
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
