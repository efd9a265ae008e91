/*
 * Checks a text search over feed entries that works in two steps. Typed text is first folded to a
 * plain form without case or accents, and a filter then walks a list of feed positions and keeps
 * those whose entry contains the folded text. The table rows run both steps on a feed of one
 * entry, while the other tests take the filter's order, its cancelling and the folding alone. The
 * filter's answer is optional: nothing at all means it was cancelled, an empty list means it ran
 * to the end without a match.
 */
#include "model/FeedSearch.h"

#include <QTest>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// The id and section are the same for each entry, so a row that types "orders" can show that these
// two are not searched. Meta and badge are absent unless given, which differs from being empty.
FeedItem entry(const QString &title, const QString &subtitle = {}, std::optional<QString> meta = {},
               std::optional<QString> badge = {})
{
    return FeedItem{u"id"_s, u"Orders"_s, title, subtitle, std::move(meta), std::move(badge), std::nullopt};
}

} // namespace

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

    // Each field holds words of its own, so the first four rows can each match in one field only:
    // "so-11" in the title, "jun 2" in the meta.
    const FeedItem order = entry(u"SO-1188"_s, u"Zenith Mills · Rs 84,000"_s, u"Jun 28"_s, u"Pending"_s);
    QTest::newRow("title") << order << u"so-11"_s << true;
    QTest::newRow("subtitle, other case") << order << u"zenith MILLS"_s << true;
    QTest::newRow("meta") << order << u"jun 2"_s << true;
    QTest::newRow("badge") << order << u"pend"_s << true;
    QTest::newRow("non-ASCII punctuation kept") << order << u"mills · rs"_s << true;
    QTest::newRow("no match") << order << u"acme"_s << false;
    QTest::newRow("id and section are not searched") << order << u"orders"_s << false;
    QTest::newRow("empty text matches all") << order << QString() << true;
    QTest::newRow("absent meta and badge") << entry(u"A"_s) << u"b"_s << false;
    QTest::newRow("empty meta") << entry(u"A"_s, {}, u""_s) << u"a"_s << true;

    const FeedItem zurich = entry(u"Depot Zürich"_s);
    QTest::newRow("diacritics dropped from the entry") << zurich << u"zurich"_s << true;
    QTest::newRow("diacritics dropped from the text") << entry(u"Zurich"_s) << u"Zürich"_s << true;
    // The entry spells the letter as u plus a combining mark, the typed text as one character;
    // both must end as "zurich".
    QTest::newRow("decomposed entry") << entry(u"Depot Zu\u0308rich"_s) << u"ZÜRICH"_s << true;
    QTest::newRow("upper-case non-ASCII") << entry(u"ÉTABLISSEMENTS"_s) << u"établis"_s << true;
    QTest::newRow("Greek final sigma folds") << entry(u"ΟΔΟΣ"_s) << u"οδος"_s << true;
    QTest::newRow("Cyrillic") << entry(u"Склад Москва"_s) << u"МОСКВА"_s << true;
    QTest::newRow("a different letter is no match") << entry(u"Zürich"_s) << u"zarich"_s << false;
    QTest::newRow("ASCII text at the end") << entry(u"PO-77 DEPOT"_s) << u"depot"_s << true;
    // The title ends after four of the five letters, so the comparison has to stop at the end of
    // the text and not run on.
    QTest::newRow("ASCII cut short at the end") << entry(u"Depo"_s) << u"depot"_s << false;
    QTest::newRow("before a non-ASCII letter") << entry(u"Tools Zürich"_s) << u"tools"_s << true;
    QTest::newRow("after a non-ASCII letter") << entry(u"Zürich Tools"_s) << u"tools"_s << true;
    // The first "de" fits and then fails at the second "d"; the search must start again there to
    // find "depot" at index 2.
    QTest::newRow("a partial match, then one") << entry(u"dedepot"_s) << u"depot"_s << true;

    // Names as customers and artists write them, against what is typed on
    // any keyboard.
    QTest::newRow("ø as o") << entry(u"Bjørn Hansen"_s) << u"bjorn"_s << true;
    QTest::newRow("Ø as o") << entry(u"Ørsted A/S"_s) << u"orsted"_s << true;
    QTest::newRow("ł as l") << entry(u"Stanisław Wójcik"_s) << u"stanislaw wojcik"_s << true;
    QTest::newRow("đ as d") << entry(u"Đorđe Balašević"_s) << u"dorde balasevic"_s << true;
    QTest::newRow("Æ as ae") << entry(u"Æsir Records"_s) << u"aesir"_s << true;
    QTest::newRow("Æ typed as Ae") << entry(u"Ægir"_s) << u"Aegir"_s << true;
    QTest::newRow("œ as oe") << entry(u"Cœur de Lion"_s) << u"coeur"_s << true;
    QTest::newRow("þ as th") << entry(u"Þórr"_s) << u"thorr"_s << true;
    // One letter folds to two, so a folded text can be longer than its source and offsets in the
    // two don't line up.
    QTest::newRow("ß found by ss") << entry(u"Hauptstraße 5"_s) << u"STRASSE"_s << true;
    QTest::newRow("SS found by ß") << entry(u"HAUPTSTRASSE 5"_s) << u"straße"_s << true;
    QTest::newRow("ẞ found by ss") << entry(u"HAUPTSTRAẞE"_s) << u"strasse"_s << true;
    QTest::newRow("İ found by i") << entry(u"İSTANBUL Plak"_s) << u"istanbul"_s << true;
    QTest::newRow("İ found by I") << entry(u"İSTANBUL Plak"_s) << u"ISTANBUL"_s << true;
    QTest::newRow("ı found by i") << entry(u"ıstanbul"_s) << u"istanbul"_s << true;
    QTest::newRow("I found by İ") << entry(u"Istanbul Records"_s) << u"İSTANBUL"_s << true;
    QTest::newRow("i found by ı") << entry(u"istanbul"_s) << u"ıstanbul"_s << true;
    QTest::newRow("ø is not e") << entry(u"Bjørn"_s) << u"bjern"_s << false;
    QTest::newRow("Greek final sigma, typed in capitals") << entry(u"Οδυσσέας"_s) << u"ΟΔΥΣΣΕΑΣ"_s << true;
    // Both forms of the small sigma must fold alike wherever they stand, since the end of a word
    // is not the end of the typed text.
    QTest::newRow("Greek final sigma in the middle of what is typed")
        << entry(u"ΛΟΓΟΣ ΚΑΙ"_s) << u"λογος και"_s << true;
    QTest::newRow("Cyrillic name, ё as е") << entry(u"Пётр Чайковский"_s) << u"ПЕТР"_s << true;
    QTest::newRow("Cyrillic is not made Latin") << entry(u"Пётр"_s) << u"petr"_s << false;
}

void TestFeedSearch::matching()
{
    QFETCH(FeedItem, item);
    QFETCH(QString, typed);
    QFETCH(bool, expected);

    // No cancel check is passed, so an answer must come back: {0} for a match, else an empty list.
    QCOMPARE(FeedSearch::filter({item}, {0}, FeedSearch::fold(typed)),
             std::optional(expected ? QList<qsizetype>{0} : QList<qsizetype>{}));
}

// Only the given positions are looked at, and the matching ones come back in
// the order they were given.
void TestFeedSearch::filterKeepsOrderAndSubset()
{
    const QList<FeedItem> feed{entry(u"apple"_s), entry(u"Pear"_s), entry(u"apricot"_s), entry(u"grape"_s),
                               entry(u"APPLE pie"_s)};
    // "APPLE pie" (4), "apple" (0) and "grape" (3) contain "ap" and "Pear" (1) does not. "apricot"
    // (2) would match but was not given, so it must stay out.
    QCOMPARE(FeedSearch::filter(feed, {4, 0, 1, 3}, FeedSearch::fold(u"ap")), std::optional(QList<qsizetype>{4, 0, 3}));
    QCOMPARE(FeedSearch::filter(feed, {}, FeedSearch::fold(u"ap")), std::optional(QList<qsizetype>{}));
}

// A newer keystroke makes a pass useless: it stops within one stride and
// gives no partial answer.
void TestFeedSearch::filterStopsWhenCancelled()
{
    const qsizetype count = FeedSearch::cancellationStride * 10;
    // Every entry matches, so a pass that returned what it had found before being cancelled would
    // give a list and fail the comparison.
    const QList<FeedItem> feed(count, entry(u"same"_s));
    QList<qsizetype> positions(count);
    std::iota(positions.begin(), positions.end(), 0);

    int asked = 0;
    const auto cancelledOnThirdLook = [&asked] { return ++asked == 3; };
    QCOMPARE(FeedSearch::filter(feed, positions, u"same", cancelledOnThirdLook), std::nullopt);
    // Three looks and no fourth show that the pass ended as soon as the check said yes.
    QCOMPARE(asked, 3);

    asked = 0;
    // The count only rises from zero, so this check never cancels; ten strides of entries then
    // give ten looks, one for each stride.
    const auto result = FeedSearch::filter(feed, positions, u"same", [&asked] { return ++asked < 0; });
    QVERIFY(result);
    QCOMPARE(result->size(), count);
    QCOMPARE(asked, 10);
}

// A stored text folded from its UTF-8 is the typed text folded from
// UTF-16, for every character of the Basic Multilingual Plane between a
// letter and combining marks, and texts beyond that plane. A fold folds to
// itself, so that typing what a letter folds to ("ss", "ae") finds it.
void TestFeedSearch::foldOfStoredTextIsTheFoldOfItsCharacters()
{
    QString folded;
    // The counter is wider than 16 bits because a char16_t would wrap from 0xffff to 0 and the
    // loop would never end.
    for (char32_t codePoint = 0; codePoint <= 0xffff; ++codePoint) {
        // A lone surrogate is no character and has no UTF-8 form, so the two foldings could not be
        // compared.
        if (QChar::isSurrogate(codePoint))
            continue;
        // The two marks after the character are not in canonical order, so folding must cope with
        // marks that normalisation would swap.
        const QString text = u"\u00c4"_s + QChar(char16_t(codePoint)) + u"\u0301\u0323Z"_s;
        // The same buffer serves each call, so text left over from the previous character would
        // show up as a difference.
        FeedSearch::foldInto(text.toStdString(), folded);
        const QString typed = FeedSearch::fold(text);
        if (folded != typed || FeedSearch::fold(typed) != typed)
            QFAIL(qPrintable(
                u"U+%1 folds to %2 from UTF-8, to %3 from UTF-16, %4 again"_s.arg(uint(codePoint), 4, 16, QChar(u'0'))
                    .arg(folded, typed, FeedSearch::fold(typed))));
    }
    for (const QString &text :
         {u"\ufeffZ\u00fcrich"_s, u"u\u0308\u0301"_s, u"Stra\u00dfe \ufb01le"_s, u"caf\u00e9 \U0001F600 \U0001D400"_s,
          u"\u0390\u1e9e"_s, u"\U0001D56C\U00010400"_s, QString()}) {
        FeedSearch::foldInto(text.toStdString(), folded);
        QCOMPARE(folded, FeedSearch::fold(text));
    }
}

QTEST_APPLESS_MAIN(TestFeedSearch)
#include "tst_feedsearch.moc"
