// The English catalogue the window switches to: the one a package installs
// beside the program, else the one built in.
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void found_data();
    void found();
};

void TestCatalogue::found_data()
{
    QTest::addColumn<QString>("installed");  // "": none, "copy": the built one, else these bytes
    QTest::addColumn<bool>("used");
    QTest::newRow("installed with the package") << QStringLiteral("copy") << true;
    QTest::newRow("none installed") << QString() << false;
    QTest::newRow("installed file broken") << QStringLiteral("not a catalogue") << false;
}

void TestCatalogue::found()
{
    QFETCH(QString, installed);
    QFETCH(bool, used);
    QTemporaryDir root;  // a prefix like /usr: bin/ and share/
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
    const QString dir = root.filePath(QStringLiteral("share/pexo-configurator/translations"));
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/QtLanguage_en.qm");
    if (installed == QLatin1String("copy")) {
        QVERIFY(QFile::copy(QStringLiteral(":/QtLanguage_en.qm"), file));
    } else if (!installed.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(installed.toUtf8());
    }

    QTranslator catalogue;
    QVERIFY(MainWindow::load_catalogue(&catalogue, root.filePath(QStringLiteral("bin"))));
    if (used)
        QCOMPARE(QFileInfo(catalogue.filePath()).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    else
        QCOMPARE(catalogue.filePath(), QStringLiteral(":/QtLanguage_en.qm"));
    QCOMPARE(catalogue.translate("connection_window", "Выбор соединения").isEmpty(), false);
}

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
