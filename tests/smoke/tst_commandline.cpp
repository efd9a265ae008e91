// The program's command line: the parser's verdicts, and the real binary
// answering --help, --version and a wrong option with no display at all.

#include "app/CommandLine.h"
#include "identity/AppIdentity.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test runs each _data function first, then its test once for every row. The names and types in
// QFETCH must match the columns added there.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void binaryWithoutDisplay_data();
    void binaryWithoutDisplay();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<bool>("background");

    using A = CommandLine::Action;
    // The lists leave out the program's name, so an empty one is a plain start.
    QTest::newRow("none") << QStringList{} << A::run << false;
    QTest::newRow("--help") << QStringList{u"--help"_s} << A::help << false;
    // -style takes "fusion" as its value. Were it not consumed, it would count as a stray
    // argument, an error, and -h would not give help.
    QTest::newRow("-h after a Qt option") << QStringList{u"-style"_s, u"fusion"_s, u"-h"_s} << A::help << false;
    QTest::newRow("--version") << QStringList{u"--version"_s} << A::version << false;
    // Covers one dash and two, a value as the next argument and one joined by "=", and -reverse,
    // which takes none.
    QTest::newRow("Qt options") << QStringList{u"-platform"_s, u"offscreen"_s, u"--style"_s,
                                               u"fusion"_s,    u"-reverse"_s,  u"-stylesheet=a.qss"_s}
                                << A::run << false;
    // A Qt option's value is never read as an option of its own.
    QTest::newRow("value like an option") << QStringList{u"-qwindowtitle"_s, u"--help"_s} << A::run << false;
    QTest::newRow("unknown option") << QStringList{u"--frobnicate"_s} << A::error << false;
    QTest::newRow("unknown single dash") << QStringList{u"-x"_s} << A::error << false;
    QTest::newRow("stray argument") << QStringList{u"file.txt"_s} << A::error << false;
    // The option comes last, so there is no argument left to be its value.
    QTest::newRow("Qt option without its value") << QStringList{u"-platform"_s} << A::error << false;
    QTest::newRow("--background") << QStringList{u"--background"_s} << A::run << true;
    QTest::newRow("--background among Qt options")
        << QStringList{u"-style"_s, u"fusion"_s, u"--background"_s, u"-reverse"_s} << A::run << true;
    // A rejected line reports background as false even though the option was named.
    QTest::newRow("--background with a value") << QStringList{u"--background=1"_s} << A::error << false;
    QTest::newRow("flag with a value") << QStringList{u"-reverse=1"_s} << A::error << false;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(bool, background);
    const CommandLine::Result result = CommandLine::parse(arguments);
    QCOMPARE(result.action, action);
    // A problem text is present exactly when the action is error: a run, help or version result
    // must leave it empty.
    QCOMPARE(result.problem.isEmpty(), action != CommandLine::Action::error);
    QCOMPARE(result.background, background);
}

void TestCommandLine::binaryWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // The two text columns hold how each stream must begin, not its whole content. An empty string
    // means that the stream must stay silent.
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << u"Usage: orvane-erp"_s << QString();
    // Help wins over a background start: the usage is printed and the program ends with 0.
    QTest::newRow("--background and --help")
        << QStringList{u"--background"_s, u"--help"_s} << 0 << u"Usage: orvane-erp"_s << QString();
    QTest::newRow("--version") << QStringList{u"--version"_s} << 0
                               << QString(AppIdentity::displayName + u" "_s + AppIdentity::buildVersion + u"\n"_s)
                               << QString();
    // A wrong option ends with 2 and puts both the complaint and the usage on standard error,
    // leaving standard output empty for whoever reads it.
    QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << 2 << QString()
                                    << u"orvane-erp: unknown option: --bogus\nUsage: orvane-erp"_s;
}

void TestCommandLine::binaryWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables a Qt GUI application finds no display to connect to, so the answer
    // has to come before one is created. QT_QPA_PLATFORM goes too, because an inherited
    // "offscreen" would let a GUI start succeed and hide the mistake.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(name);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(APPLICATION_BINARY), arguments);
    // Also false when the binary could not be started, so a wrong path fails here. The limit stops
    // a program that opens its window instead of answering from holding up the test.
    QVERIFY(process.waitForFinished(20'000));
    const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(process.readAllStandardError());
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Shows standard error on a mismatch, as that is where the program explains itself.
    QVERIFY2(process.exitCode() == exitCode, qPrintable(stdErr));
    if (out.isEmpty())
        QVERIFY2(stdOut.isEmpty(), qPrintable(stdOut));
    else
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    if (err.isEmpty())
        QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
    else
        QVERIFY2(stdErr.startsWith(err), qPrintable(stdErr));
}

// The test process needs no display either: this main creates only a QCoreApplication.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
