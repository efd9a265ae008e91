// The interface in German: fixed texts come from the catalogues the program
// carries (and Qt's own), texts from data are shown as they came.

#include "ShowWindow.h"
#include "StateFixture.h"

#include "app/Translations.h"
#include "identity/AppIdentity.h"
#include "model/DemoData.h"
#include "stores/AppSettings.h"
#include "ui/screens/SectionListModel.h"
#include "ui/screens/SectionListView.h"
#include "ui/screens/SettingsView.h"
#include "ui/shell/RootView.h"
#include "ui/views/FeedRow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The German texts of the catalogue, each as a pattern in which a
// placeholder stands for any text.
QList<QRegularExpression> germanTexts()
{
    // An unreadable catalogue gives an empty list. The walk asks for more than 20 patterns before
    // it relies on them.
    QFile file(QStringLiteral(GERMAN_CATALOGUE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QRegularExpression> patterns;
    QXmlStreamReader xml(&file);
    // A translation's text, or each of its plural forms.
    std::optional<QString> text;
    // Escaping comes before the placeholders are replaced, or the inserted .* would be escaped
    // too. It also puts a backslash before the percent sign, hence the optional backslash in the
    // search: "Alle %n Minuten" ends up matching "Alle 5 Minuten".
    const auto add = [&patterns](QString translated) {
        translated = QRegularExpression::escape(translated.remove(u'&'));
        translated.replace(QRegularExpression(u"\\\\?%(\\d|n)"_s), u".*"_s);
        // Anchored, so a German text inside a longer English one does not count. The option lets a
        // placeholder stand for text with line breaks.
        patterns << QRegularExpression(QRegularExpression::anchoredPattern(translated),
                                       QRegularExpression::DotMatchesEverythingOption);
    };
    // The optional text is the whole state: set while inside an element of interest, unset
    // elsewhere. Characters can arrive in several pieces and are joined until the element closes.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const bool translation = xml.name() == u"translation" || xml.name() == u"numerusform";
        if (token == QXmlStreamReader::StartElement && translation)
            text = QString();
        else if (token == QXmlStreamReader::Characters && text)
            *text += xml.text();
        else if (token == QXmlStreamReader::EndElement && translation && text) {
            // In a plural message each numerusform starts a text afresh and adds its own pattern.
            // The reset then leaves nothing for the closing translation tag, so the white space
            // around the forms never becomes a pattern. A plain translation that is blank is
            // skipped.
            if (xml.name() == u"numerusform" || !text->trimmed().isEmpty())
                add(*text);
            text.reset();
        }
    }
    return patterns;
}

// Every text of the window a user can see: labels, buttons, field hints,
// sidebar rows, open menus and the window title. Painted rows are entries
// of the snapshot, data by definition, and are left out.
QList<std::pair<QString, QString>> visibleTexts(QWidget &root)
{
    QList<std::pair<QString, QString>> texts{{u"window title"_s, root.windowTitle()}};
    QList<QWidget *> widgets = root.findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // A child of a hidden parent counts as hidden too, so screens that are not on show
        // contribute nothing.
        if (!widget->isVisible())
            continue;
        // Tells the reader of a failure where a text was found: the object name, or the class name
        // for a widget without one.
        const QString where = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                             : widget->objectName();
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts.append({where, label->text()});
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts.append({where, button->text()});
        else if (auto *field = qobject_cast<QLineEdit *>(widget))
            texts.append({where, field->placeholderText()});
        else if (auto *list = qobject_cast<QListWidget *>(widget)) {
            for (int row = 0; row < list->count(); ++row)
                texts.append({where, list->item(row)->text()});
        } else if (auto *menu = qobject_cast<QMenu *>(widget)) {
            for (QAction *action : menu->actions())
                texts.append({where, action->text()});
        }
        // Outside the chain above, so a tool tip is collected for every kind of visible widget, in
        // addition to its text.
        if (!widget->toolTip().isEmpty())
            texts.append({where + u" tool tip"_s, widget->toolTip()});
    }
    return texts;
}

// The texts that are data: the snapshot's, the offered update's, the names
// of the application.
QStringList dataTexts(const AppSnapshot &snapshot, const QString &version)
{
    // The list is compared entry by entry with whole texts. A label that joins two of these values
    // is therefore not recognised as data and has to match a German pattern.
    QStringList data{snapshot.ownerName, snapshot.headline, version, AppIdentity::displayName,
                     AppIdentity::buildVersion};
    for (const Metric &metric : snapshot.metrics)
        data << metric.label << metric.value << metric.detail.value_or(QString());
    for (qsizetype i = 0; i < snapshot.items.size(); ++i) {
        const FeedItem item = snapshot.items.at(i);
        data << item.title << item.subtitle << item.meta.value_or(QString()) << item.badge.value_or(QString());
    }
    return data;
}

// The first three walk through all rows of the sidebar. The last two open something on one
// section's screen and look only there.
enum class WalkState { demo, online, updateOnOffer, findBar, contextMenu };

// The walk repeats this version and these notes in its list of data, so they have to be changed
// together.
const QByteArray newerBuild = R"({"version": "99.0.0", "notes": "Faster lists.",
                                  "download_url": "https://downloads.example.com/orvane-99.0.0.tar.gz"})";

} // namespace

// Makes the enum known to the meta-type system that carries the values of test columns. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(WalkState)

class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init and cleanup around each test function, and around each data row where
    // there are any, so each starts in German whatever the one before it installed.
    void init();
    void cleanup();
    void germanInterfaceKeepsDataVerbatim();
    void germanSectionsFilterOnTheWireNames();
    void germanWalkFindsNoEnglish_data();
    void germanWalkFindsNoEnglish();
    void qtsOwnTextsAreGermanToo();
    void englishNeedsNoCatalogue();
    void rightToLeftLanguageMirrors_data();
    void rightToLeftLanguageMirrors();
    void germanCatalogueIsComplete();
};

void TestTranslations::init()
{
    // Catalogues translate texts only. What is formatted through a default QLocale follows this
    // setting, so both are switched.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(Translations::install(QLocale(QLocale::German, QLocale::Germany)));
}

void TestTranslations::cleanup()
{
    QLocale::setDefault(QLocale::c());
    Translations::install(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestTranslations::germanInterfaceKeepsDataVerbatim()
{
    StateFixture state;
    // Set before the load, so that the load fails and the demo data and the offline banner come
    // up.
    state.failSnapshot();
    state.load();
    RootView root(state.viewModel(), {});
    QVERIFY(showWindow(root));

    auto *sidebar = root.findChild<QListWidget *>(u"sidebar"_s);
    // Rows are addressed by position throughout these tests: 0 is the overview, 1 the orders and 5
    // the settings. A new sidebar entry shifts them.
    QCOMPARE(sidebar->item(0)->text(), u"Übersicht"_s);
    // The sections are named in German on screen.
    QCOMPARE(sidebar->item(1)->text(), u"Aufträge"_s);
    QCOMPARE(sidebar->item(4)->text(), u"Lieferanten"_s);
    QCOMPARE(sidebar->item(5)->text(), u"Einstellungen"_s);

    auto *banner = root.findChild<QLabel *>(u"offlineBannerText"_s);
    QVERIFY(banner);
    QCOMPARE(banner->text(),
             u"Offline – Beispieldaten werden angezeigt. Starten Sie das Backend zum Synchronisieren."_s);

    // The snapshot's texts are shown exactly as they are.
    const AppSnapshot demo = DemoData::snapshot();
    QStringList labels;
    for (QLabel *label : root.findChildren<QLabel *>())
        labels << label->text();
    // The labels must hold the whole text unchanged; a headline with anything added to it would
    // not be found.
    QVERIFY(labels.contains(demo.headline));
    QVERIFY(labels.contains(demo.metrics.first().value));
    const QList<FeedRow *> rows = root.findChildren<FeedRow *>();
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first()->item().title, demo.items.first().title);

    // Choosing the row switches the screen, so currentScreen() is asked afterwards. The cast gives
    // null if another screen is showing.
    sidebar->setCurrentRow(5);
    auto *settings = qobject_cast<SettingsView *>(root.currentScreen());
    QVERIFY(settings);
    QCOMPARE(settings->findChild<QPushButton *>(u"reconnectButton"_s)->text(), u"Neu verbinden"_s);
    QCOMPARE(settings->findChild<QLabel *>(u"connectionValueLabel"_s)->text(), u"Offline (Demo)"_s);
    // The failure's message is a fixed text as well.
    QVERIFY2(settings->findChild<QLabel *>(u"detailValueLabel"_s)->text().contains(u"Orvane-ERP-Server"_s),
             qPrintable(settings->findChild<QLabel *>(u"detailValueLabel"_s)->text()));
    // The refresh choices count their minutes in German plural forms.
    const auto *refresh = settings->findChild<QComboBox *>(u"refreshComboBox"_s);
    QStringList offered;
    for (int index = 0; index < refresh->count(); ++index)
        offered << refresh->itemText(index);
    // One minute takes the singular form, 5, 15 and 60 the plural with the number filled in.
    QCOMPARE(
        offered,
        (QStringList{u"Aus"_s, u"Jede Minute"_s, u"Alle 5 Minuten"_s, u"Alle 15 Minuten"_s, u"Alle 60 Minuten"_s}));
}

// The section's German name is for the eye only: the Orders screen still
// lists exactly the entries whose section is "Orders".
void TestTranslations::germanSectionsFilterOnTheWireNames()
{
    StateFixture state;
    // Two entries are decoys: one carries the German name as its section, the other the right name
    // in lower case. A filter on the displayed name or one that ignores case would let one of them
    // in.
    state.serveSnapshot(AppSnapshot{u"Owner"_s,
                                    u"Headline"_s,
                                    {},
                                    {feedItem(u"o1"_s, u"Orders"_s), feedItem(u"de"_s, u"Aufträge"_s),
                                     feedItem(u"lower"_s, u"orders"_s), feedItem(u"o2"_s, u"Orders"_s)}});
    state.load();
    RootView root(state.viewModel(), {});
    root.resize(1000, 680);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QCOMPARE(root.findChild<QLabel *>(u"sectionPreviewTitle"_s)->text(), u"Aufträge"_s);

    root.findChild<QListWidget *>(u"sidebar"_s)->setCurrentRow(1);
    QCOMPARE(root.windowTitle(), u"Aufträge"_s);
    auto *list = root.currentScreen()->findChild<SectionListView *>(u"sectionList"_s);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->accessibleName(), u"Aufträge"_s);
    QStringList ids;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        ids << list->model()->index(row, 0).data(SectionListModel::idRole).toString();
    // Compares the order as well: the matching entries stay as the snapshot lists them.
    QCOMPARE(ids, (QStringList{u"o1"_s, u"o2"_s}));

    // An empty section speaks German in whole sentences.
    root.findChild<QListWidget *>(u"sidebar"_s)->setCurrentRow(3);
    // None of the four entries belongs to this section. The screen is looked up anew on each try,
    // so the check does not hold on to an earlier one.
    QTRY_COMPARE(root.currentScreen()->findChild<QLabel *>(u"placeholderTitleLabel"_s)->text(),
                 u"Noch keine Buchungen"_s);
}

void TestTranslations::germanWalkFindsNoEnglish_data()
{
    QTest::addColumn<WalkState>("walk");
    QTest::newRow("demo data, offline") << WalkState::demo;
    QTest::newRow("online") << WalkState::online;
    QTest::newRow("update on offer") << WalkState::updateOnOffer;
    QTest::newRow("find bar") << WalkState::findBar;
    QTest::newRow("context menu") << WalkState::contextMenu;
}

// Every screen in every state the user meets shows German or data, nothing
// else: a fixed text that was never marked for translation, or is built by
// joining pieces, shows up here as English.
void TestTranslations::germanWalkFindsNoEnglish()
{
    QFETCH(WalkState, walk);
    const QList<QRegularExpression> german = germanTexts();
    // Stops here when the catalogue was not read; otherwise each German text would be reported as
    // English further down.
    QVERIFY(german.size() > 20);

    StateFixture state;
    const AppSnapshot online{
        u"Acme Traders"_s,
        u"Quarter close"_s,
        {Metric{u"m1"_s, u"Open orders"_s, u"12"_s, u"3 overdue"_s}},
        {FeedItem{u"o1"_s, u"Orders"_s, u"SO-1188"_s, u"Zenith Mills"_s, u"Jun 28"_s, u"Pending"_s, true}}};
    // Keeps the snapshot expected on screen, since its texts are the ones to be excused as data.
    // It is replaced by the demo data when the load is made to fail.
    AppSnapshot shown = online;
    QString version;
    if (walk == WalkState::demo) {
        state.failSnapshot();
        shown = DemoData::snapshot();
    } else {
        state.serveSnapshot(online);
    }
    // The offer has to be in place before the load below. Its version goes into the list of data,
    // because the window may show it.
    if (walk == WalkState::updateOnOffer) {
        state.serveAppcast(newerBuild);
        version = u"99.0.0"_s;
    }
    state.load();
    QStringList data = dataTexts(shown, version);
    // The update's notes, and the address Settings names as tried.
    data << u"Faster lists."_s << state.viewModel()->settings().baseURL();

    RootView root(state.viewModel(), {});
    QVERIFY(showWindow(root));
    auto *sidebar = root.findChild<QListWidget *>(u"sidebar"_s);
    QList<int> screens;
    for (int row = 0; row < sidebar->count(); ++row)
        screens << row;
    // Row 1 lists the section "Orders", where the online snapshot has its one entry. The find bar
    // has something to filter there, and the context menu has a row to open on.
    if (walk == WalkState::findBar || walk == WalkState::contextMenu)
        screens = {1};

    QStringList english;
    for (int row : screens) {
        sidebar->setCurrentRow(row);
        QCoreApplication::processEvents();
        if (walk == WalkState::findBar) {
            root.currentScreen()->find();
            auto *field = root.currentScreen()->findChild<QLineEdit *>(u"findLineEdit"_s);
            // Matches no entry, so the text shown for an empty result is checked along with the
            // find bar itself.
            QTest::keyClicks(field, u"nothing like it"_s);
            QTRY_VERIFY(root.currentScreen()->findChild<QWidget *>(u"findPlaceholder"_s)->isVisible());
        } else if (walk == WalkState::contextMenu) {
            auto *list = root.currentScreen()->findChild<SectionListView *>(u"sectionList"_s);
            QTRY_VERIFY(list->isVisible());
            // Positions are in the viewport's coordinates, so the event goes to the viewport, with
            // the same point in screen coordinates beside it.
            const QPoint pos = list->visualRect(list->model()->index(0, 0)).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
            QApplication::sendEvent(list->viewport(), &event);
            QTRY_VERIFY(root.currentScreen()->findChild<QMenu *>(u"sectionContextMenu"_s));
        }
        for (const auto &[where, shownText] : visibleTexts(root)) {
            // The patterns were built without mnemonic marks, so they are taken out here as well:
            // "&Neu verbinden" is compared as "Neu verbinden".
            const QString text = QString(shownText).remove(u'&').trimmed();
            // A text without a single letter, such as "12", has no language. Data is matched
            // regardless of case, so a value shown in capitals still counts as data.
            if (!text.contains(QRegularExpression(u"\\p{L}"_s)) || data.contains(text, Qt::CaseInsensitive))
                continue;
            const bool isGerman = std::any_of(german.cbegin(), german.cend(), [&](const QRegularExpression &pattern) {
                return pattern.match(text).hasMatch();
            });
            // Collected rather than failed at once, so one run names all the texts it found, with
            // widget and screen.
            if (!isGerman)
                english << u"%1 on screen %2: \"%3\""_s.arg(where).arg(row).arg(text);
        }
    }
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u"\n"_s)));
}

void TestTranslations::qtsOwnTextsAreGermanToo()
{
    // This text belongs to Qt's line edit and comes from Qt's own catalogue, which install() has
    // to load beside the program's.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), u"&Rückgängig"_s);
}

void TestTranslations::englishNeedsNoCatalogue()
{
    // init() has installed German already, so this call also has to take it away again: the
    // lookups below must give back the source texts and not "Einstellungen" or "&Rückgängig".
    QVERIFY(!Translations::install(QLocale(QLocale::English, QLocale::UnitedKingdom)));
    QCOMPARE(QCoreApplication::translate("Sidebar", "Settings"), u"Settings"_s);
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), u"&Undo"_s);
}

void TestTranslations::rightToLeftLanguageMirrors_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    // The German row is the counterpart: without it, a window that was mirrored in every language
    // would pass.
    QTest::newRow("Arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << Qt::RightToLeft;
    QTest::newRow("Hebrew") << QLocale(QLocale::Hebrew, QLocale::Israel) << Qt::RightToLeft;
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << Qt::LeftToRight;
}

void TestTranslations::rightToLeftLanguageMirrors()
{
    QFETCH(QLocale, locale);
    QFETCH(Qt::LayoutDirection, direction);
    // The interface follows Qt's catalogue for the language, as every Qt
    // program does, also where the program has no texts of its own in it.
    Translations::install(locale);
    // The window is built only after the direction is right, because the positions compared below
    // follow from it.
    QTRY_COMPARE(QGuiApplication::layoutDirection(), direction);

    StateFixture state;
    state.failSnapshot();
    state.load();
    RootView root(state.viewModel(), {});
    QVERIFY(showWindow(root));
    const QWidget *sidebar = root.findChild<QWidget *>(u"sidebarColumn"_s);
    const QWidget *detail = root.findChild<QWidget *>(u"detailArea"_s);
    // From left to right the sidebar has the smaller x and both sides of the comparison are false;
    // mirrored, both are true. x() is relative to the parent, so the two widgets need the same
    // one.
    QCOMPARE(sidebar->x() > detail->x(), direction == Qt::RightToLeft);
}

void TestTranslations::germanCatalogueIsComplete()
{
    QFile file(QStringLiteral(GERMAN_CATALOGUE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString source;
    QStringList untranslated;
    int messages = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"source") {
            // Remembered for the translation that follows it, so a missing one can be named by its
            // source text.
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            const QString type = xml.attributes().value(u"type"_s).toString();
            // Plural forms are child elements, and without this option reading them would raise an
            // error. Their texts are joined, so a plural message counts once.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            ++messages;
            if (type == u"unfinished"_s || text.isEmpty())
                untranslated << source;
        }
    }
    // A syntax error also ends the loop above, so without this check a broken file could pass on
    // the messages before the error.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(messages > 20);
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(u" | "_s)));
}

// Unlike the tests without windows, this one needs a QApplication, since it builds widgets.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
