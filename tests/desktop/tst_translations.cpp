// The interface in German: fixed texts come from the catalogues the program
// carries (and Qt's own), texts from data are shown as they came.

#include "ShowWindow.h"
#include "StateFixture.h"

#include "app/Translations.h"
#include "model/DemoData.h"
#include "ui/screens/SectionListModel.h"
#include "ui/screens/SettingsView.h"
#include "ui/shell/RootView.h"
#include "ui/views/FeedRow.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void germanInterfaceKeepsDataVerbatim();
    void germanSectionsFilterOnTheWireNames();
    void qtsOwnTextsAreGermanToo();
    void englishNeedsNoCatalogue();
    void rightToLeftLanguageMirrors_data();
    void rightToLeftLanguageMirrors();
    void germanCatalogueIsComplete();
};

void TestTranslations::init()
{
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
    state.failSnapshot();
    state.load();
    RootView root(state.viewModel(), {});
    QVERIFY(showWindow(root));

    auto *sidebar = root.findChild<QListWidget *>(u"sidebar"_s);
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
    QVERIFY(labels.contains(demo.headline));
    QVERIFY(labels.contains(demo.metrics.first().value));
    const QList<FeedRow *> rows = root.findChildren<FeedRow *>();
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first()->item().title, demo.items.first().title);

    sidebar->setCurrentRow(5);
    auto *settings = qobject_cast<SettingsView *>(root.currentScreen());
    QVERIFY(settings);
    QCOMPARE(settings->findChild<QPushButton *>(u"reconnectButton"_s)->text(), u"Neu verbinden"_s);
    QCOMPARE(settings->findChild<QLabel *>(u"connectionValueLabel"_s)->text(), u"Offline (Demo)"_s);
    // The failure's message is a fixed text as well.
    QVERIFY2(settings->findChild<QLabel *>(u"detailValueLabel"_s)->text().contains(u"Orvane-ERP-Server"_s),
             qPrintable(settings->findChild<QLabel *>(u"detailValueLabel"_s)->text()));
}

// The section's German name is for the eye only: the Orders screen still
// lists exactly the entries whose section is "Orders".
void TestTranslations::germanSectionsFilterOnTheWireNames()
{
    StateFixture state;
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
    auto *list = root.currentScreen()->findChild<QTableView *>(u"sectionList"_s);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->accessibleName(), u"Aufträge"_s);
    QStringList ids;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        ids << list->model()->index(row, 0).data(SectionListModel::idRole).toString();
    QCOMPARE(ids, (QStringList{u"o1"_s, u"o2"_s}));

    // An empty section speaks German in whole sentences.
    root.findChild<QListWidget *>(u"sidebar"_s)->setCurrentRow(3);
    QTRY_COMPARE(root.currentScreen()->findChild<QLabel *>(u"placeholderTitleLabel"_s)->text(),
                 u"Noch keine Buchungen"_s);
}

void TestTranslations::qtsOwnTextsAreGermanToo()
{
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), u"&Rückgängig"_s);
}

void TestTranslations::englishNeedsNoCatalogue()
{
    QVERIFY(!Translations::install(QLocale(QLocale::English, QLocale::UnitedKingdom)));
    QCOMPARE(QCoreApplication::translate("RootView", "Settings"), u"Settings"_s);
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), u"&Undo"_s);
}

void TestTranslations::rightToLeftLanguageMirrors_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<Qt::LayoutDirection>("direction");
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
    QTRY_COMPARE(QGuiApplication::layoutDirection(), direction);

    StateFixture state;
    state.failSnapshot();
    state.load();
    RootView root(state.viewModel(), {});
    QVERIFY(showWindow(root));
    const QWidget *sidebar = root.findChild<QWidget *>(u"sidebarColumn"_s);
    const QWidget *detail = root.findChild<QWidget *>(u"detailArea"_s);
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
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            const QString type = xml.attributes().value(u"type"_s).toString();
            const QString text = xml.readElementText();
            ++messages;
            if (type == u"unfinished"_s || text.isEmpty())
                untranslated << source;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(messages > 20);
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(u" | "_s)));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
