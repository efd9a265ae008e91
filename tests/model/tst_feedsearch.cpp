/*
 * Checks the search over feed entries: which fields are matched, how case and diacritics are
 * folded away, and how a pass over chosen positions is ordered and cancelled. The typed text is
 * folded by the caller and handed to the matcher, which has to treat the entry's own texts alike.
 * The last test ties the two folding routes together, requiring the one that takes UTF-8 to give
 * the same result as the one that takes a QString.
 */
#include "model/FeedSearch.h"

#include <QTest>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {

FeedItem entry(const QString &title, const QString &subtitle = {}, std::optional<QString> meta = {},
               std::optional<QString> badge = {})
{
    return FeedItem{u"id"_s, u"Orders"_s, title, subtitle, std::move(meta), std::move(badge), std::nullopt};
}

} // namespace

// Lets entries be columns of a test table. It specialises a Qt template, so it has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(FeedItem)

class TestFeedSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matching_data();
    void matching();
    void filterKeepsOrderAndSubset();
    void filterStopsWhenCancelled();
    void foldOfStoredTextIsTheFoldOfItsCharacters();
};

void TestFeedSearch::matching_data()
{
    QTest::addColumn<FeedItem>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("expected");

    const FeedItem order = entry(u"SO-1188"_s, u"Zenith Mills · Rs 84,000"_s, u"Jun 28"_s, u"Pending"_s);
    QTest::newRow("title") << order << u"so-11"_s << true;
    QTest::newRow("subtitle, other case") << order << u"zenith MILLS"_s << true;
    QTest::newRow("meta") << order << u"jun 2"_s << true;
    QTest::newRow("badge") << order << u"pend"_s << true;
    QTest::newRow("non-ASCII punctuation kept") << order << u"mills · rs"_s << true;
    QTest::newRow("no match") << order << u"acme"_s << false;
    // The helper puts every entry in the section "Orders", so this row would match if sections
    // were searched.
    QTest::newRow("id and section are not searched") << order << u"orders"_s << false;
    QTest::newRow("empty text matches all") << order << QString() << true;
    QTest::newRow("absent meta and badge") << entry(u"A"_s) << u"b"_s << false;
    QTest::newRow("empty meta") << entry(u"A"_s, {}, u""_s) << u"a"_s << true;

    const FeedItem zurich = entry(u"Depot Zürich"_s);
    QTest::newRow("diacritics dropped from the entry") << zurich << u"zurich"_s << true;
    QTest::newRow("diacritics dropped from the text") << entry(u"Zurich"_s) << u"Zürich"_s << true;
    QTest::newRow("decomposed entry") << entry(u"Depot Zu\u0308rich"_s) << u"ZÜRICH"_s << true;
    QTest::newRow("upper-case non-ASCII") << entry(u"ÉTABLISSEMENTS"_s) << u"établis"_s << true;
    // Lower case has two sigmas, ς at the end of a word and σ elsewhere; folding must bring both
    // and the capital to one form.
    QTest::newRow("Greek final sigma folds") << entry(u"ΟΔΟΣ"_s) << u"οδος"_s << true;
    QTest::newRow("Cyrillic") << entry(u"Склад Москва"_s) << u"МОСКВА"_s << true;
    QTest::newRow("a different letter is no match") << entry(u"Zürich"_s) << u"zarich"_s << false;
    QTest::newRow("ASCII text at the end") << entry(u"PO-77 DEPOT"_s) << u"depot"_s << true;
    // The typed text is one letter longer than the entry, so the comparison must stop at the
    // entry's end.
    QTest::newRow("ASCII cut short at the end") << entry(u"Depo"_s) << u"depot"_s << false;
    QTest::newRow("before a non-ASCII letter") << entry(u"Tools Zürich"_s) << u"tools"_s << true;
    QTest::newRow("after a non-ASCII letter") << entry(u"Zürich Tools"_s) << u"tools"_s << true;
    // "de" matches at the start and fails at the third letter; the search must go on to find the
    // match at index 2.
    QTest::newRow("a partial match, then one") << entry(u"dedepot"_s) << u"depot"_s << true;
}

void TestFeedSearch::matching()
{
    QFETCH(FeedItem, item);
    QFETCH(QString, typed);
    QFETCH(bool, expected);

    QCOMPARE(FeedSearch::matches(item, FeedSearch::fold(typed)), expected);
    // A miss is an empty list, not an absent one: no value is kept for a cancelled pass.
    QCOMPARE(FeedSearch::filter({item}, {0}, FeedSearch::fold(typed)),
             std::optional(expected ? QList<qsizetype>{0} : QList<qsizetype>{}));
}

// Only the given positions are looked at, and the matching ones come back in
// the order they were given.
void TestFeedSearch::filterKeepsOrderAndSubset()
{
    const QList<FeedItem> feed{entry(u"apple"_s), entry(u"Pear"_s), entry(u"apricot"_s), entry(u"grape"_s),
                               entry(u"APPLE pie"_s)};
    // "apricot" would match but position 2 is not given, "Pear" is given but does not match, and
    // "grape" matches in the middle: 4, 0, 3 remain.
    QCOMPARE(FeedSearch::filter(feed, {4, 0, 1, 3}, FeedSearch::fold(u"ap")), std::optional(QList<qsizetype>{4, 0, 3}));
    QCOMPARE(FeedSearch::filter(feed, {}, FeedSearch::fold(u"ap")), std::optional(QList<qsizetype>{}));
}

// A newer keystroke makes a pass useless: it stops within one stride and
// gives no partial answer.
void TestFeedSearch::filterStopsWhenCancelled()
{
    const qsizetype count = FeedSearch::cancellationStride * 10;
    const QList<FeedItem> feed(count, entry(u"same"_s));
    QList<qsizetype> positions(count);
    std::iota(positions.begin(), positions.end(), 0);

    int asked = 0;
    const auto cancelledOnThirdLook = [&asked] { return ++asked == 3; };
    QCOMPARE(FeedSearch::filter(feed, positions, u"same", cancelledOnThirdLook), std::nullopt);
    // Once told to stop, the pass must not ask again.
    QCOMPARE(asked, 3);

    asked = 0;
    // The count never falls below zero, so this pass is never cancelled and only its looks are
    // counted.
    const auto result = FeedSearch::filter(feed, positions, u"same", [&asked] { return ++asked < 0; });
    QVERIFY(result);
    QCOMPARE(result->size(), count);
    // Ten strides of entries, one look for each.
    QCOMPARE(asked, 10);
}

// A stored text is folded from its UTF-8 a code point at a time where that
// gives what folding the whole text gives. Every character of the Basic
// Multilingual Plane, between a letter and a combining mark that canonical
// ordering could move, and texts beyond that plane.
void TestFeedSearch::foldOfStoredTextIsTheFoldOfItsCharacters()
{
    QString folded;
    // The counter is wider than 16 bits because a char16_t could never exceed 0xffff and the loop
    // would not end.
    for (char32_t codePoint = 0; codePoint <= 0xffff; ++codePoint) {
        // A lone surrogate is not a character and has no valid UTF-8 form.
        if (QChar::isSurrogate(codePoint))
            continue;
        // The acute (U+0301) is written before the dot below (U+0323), but canonical order puts
        // the dot first, so a fold that never reorders could differ here.
        const QString text = u"\u00c4"_s + QChar(char16_t(codePoint)) + u"\u0301\u0323Z"_s;
        // The same string is reused for every text, so the call must replace what it holds, not
        // append to it.
        FeedSearch::foldInto(text.toStdString(), folded);
        if (folded != FeedSearch::fold(text))
            QFAIL(qPrintable(u"U+%1 folds to %2, not %3"_s.arg(uint(codePoint), 4, 16, QChar(u'0'))
                                 .arg(folded, FeedSearch::fold(text))));
    }
    // The empty text comes last, when the reused string still holds an earlier result that must be
    // cleared.
    for (const QString &text : {u"\ufeffZ\u00fcrich"_s, u"u\u0308\u0301"_s, u"Stra\u00dfe \ufb01le"_s,
                                u"caf\u00e9 \U0001F600 \U0001D400"_s, u"\u0390\u1e9e"_s, QString()}) {
        FeedSearch::foldInto(text.toStdString(), folded);
        QCOMPARE(folded, FeedSearch::fold(text));
    }
}

QTEST_APPLESS_MAIN(TestFeedSearch)
#include "tst_feedsearch.moc"
