// A message kept as its code and arguments reads as the text it stood for,
// in whichever language the reader has, and a stored one from outside is
// refused when no message of ours looks so.
#include "message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTranslator>
#include <QtTest>

// Lets a Message travel in a QVariant, which the test table's addColumn and QFETCH need.
Q_DECLARE_METATYPE(Message)

namespace {

// The context of pexo-tool's messages, which the Russian catalogue translates.
Message tool_text(const char *source) { return Message::tr("PexoTool", source); }

// Sends a message through JSON text and back. The array around it is needed because a stored
// message may be a bare string, while a document is built from an array or an object. A refusal
// turns into the text "<refused>", so the caller's comparison fails and shows why.
Message stored_again(const Message &m)
{
    const QByteArray json = QJsonDocument(QJsonArray{m.to_json()}).toJson(QJsonDocument::Compact);
    Message back;
    if (!Message::from_json(QJsonDocument::fromJson(json).array().at(0), &back))
        return Message::plain(QStringLiteral("<refused>"));
    return back;
}

} // namespace

class TestMessage : public QObject
{
    Q_OBJECT

private slots:
    // What QString::arg makes of the same calls, whatever went in.
    void reads_as_qstring_arg_data()
    {
        // Each row pairs a Message with the text that the same calls on QString give, so Qt itself
        // sets the expected result.
        QTest::addColumn<Message>("message");
        QTest::addColumn<QString>("text");
        // A tab, an ESC and a place marker in one argument: the first two must survive JSON, the
        // last must be treated just as QString treats it.
        const QString dev = QStringLiteral("dev\t\x1b[31m%1");
        QTest::newRow("plain, %1 in it") << Message::plain(QStringLiteral("50% of %1")) << QStringLiteral("50% of %1");
        QTest::newRow("one by one") << tool_text("%1 of %2 minutes").arg(3).arg(QStringLiteral("ten"))
                                    << QStringLiteral("%1 of %2 minutes").arg(3).arg(QStringLiteral("ten"));
        // One after another, an argument's own %1 is filled by the next: as Qt does.
        QTest::newRow("chained into an argument") << tool_text("'%1' %2").arg(dev).arg(2)
                                                  << QStringLiteral("'%1' %2").arg(dev).arg(2);
        // Here both places are filled in one pass, so the %1 inside dev stays and %2 becomes x. In
        // the chained row above, the second arg fills the lowest marker left, which is the one dev
        // brought in, and %2 remains.
        QTest::newRow("at once") << tool_text("'%1' %2").arg(dev, QStringLiteral("x"))
                                 << QStringLiteral("'%1' %2").arg(dev, QStringLiteral("x"));
        // Covers the formatting that must be kept with an argument: 255 gives 00ff, 2.5 gives 2.5,
        // and the width of -3 pads r on the right to "r..". The largest quint64 is there because a
        // double, the usual form of a JSON number, cannot hold it exactly.
        QTest::newRow("numbers") << tool_text("%1 %2 %3 %4 %5")
                                        .arg(qint64(-5))
                                        .arg(255, 4, 16, QLatin1Char('0'))
                                        .arg(quint64(18446744073709551615ULL))
                                        .arg(2.5, 0, 'f', 1)
                                        .arg(QStringLiteral("r"), -3, QLatin1Char('.'))
                                 << QStringLiteral("%1 %2 %3 %4 %5")
                                        .arg(qint64(-5))
                                        .arg(255, 4, 16, QLatin1Char('0'))
                                        .arg(quint64(18446744073709551615ULL))
                                        .arg(2.5, 0, 'f', 1)
                                        .arg(QStringLiteral("r"), -3, QLatin1Char('.'));
        // The argument is itself a message with its own argument, so it has to be filled in before
        // it goes into the outer text.
        QTest::newRow("nested") << tool_text("%1; tried again later").arg(tool_text("busy: %1").arg(7))
                                << QStringLiteral("busy: 7; tried again later");
        // With no catalogue there are no plural forms to choose from, and only %n is replaced, by
        // 3.
        QTest::newRow("count") << Message::tr("PexoTool", "%n trackers", nullptr, 3) << QStringLiteral("3 trackers");
        // The first arg puts in the number and the second puts a literal %1 in place of %2, so the
        // parts read "e0 %1", "e1 %1" and so on. Neither these markers nor the one in the
        // separator may be taken for a place to fill. Twelve parts is also more than the ten
        // strings that a single stored step is refused for.
        std::vector<Message> many;
        QStringList texts;
        for (int i = 0; i < 12; ++i) {
            many.push_back(Message::plain(QStringLiteral("e%1 %2").arg(i).arg(QStringLiteral("%1"))));
            texts << QStringLiteral("e%1 %2").arg(i).arg(QStringLiteral("%1"));
        }
        QTest::newRow("joined, %1 in the parts") << Message::join(many, QStringLiteral("; %1 "))
                                                 << texts.join(QStringLiteral("; %1 "));
        QTest::newRow("joined, none") << Message::join({}, QStringLiteral(", ")) << QString();
    }
    void reads_as_qstring_arg()
    {
        QFETCH(Message, message);
        QFETCH(QString, text);
        QCOMPARE(message.text(), text);
        QCOMPARE(message.source_text(), text);  // no catalogue installed
        // Storing must not change the reading, so every row goes through JSON as well.
        QCOMPARE(stored_again(message).text(), text);
    }

    // Read with pexo-tool's Russian catalogue, installed or handed over.
    void reads_in_the_readers_language()
    {
        QTranslator russian;
        QVERIFY(russian.load(QStringLiteral(":/pexo-tool_ru.qm")));
        const QString device = QStringLiteral("unit-7");
        // Two messages, one inside the other, so the translation has to reach the argument as well
        // as the outer sentence.
        const Message m =
            tool_text("%1; tried again later").arg(tool_text("the relay server lists no device '%1'").arg(device));
        const QString english = QStringLiteral("the relay server lists no device 'unit-7'; tried again later");
        QCOMPARE(m.text(), english);
        const QString russian_text = m.text(&russian);
        // The Russian wording is not spelled out here: it must differ from the English and still
        // carry the device name untouched.
        QVERIFY2(russian_text != english && russian_text.contains(device), qPrintable(russian_text));
        // The phrase comes from the inner message, so finding it would mean the argument was left
        // in English.
        QVERIFY(!russian_text.contains(QStringLiteral("relay server")));
        QCOMPARE(stored_again(m).text(&russian), russian_text);
        // Once installed, the catalogue serves text() without an argument, while source_text()
        // must stay English.
        QVERIFY(QCoreApplication::installTranslator(&russian));
        QCOMPARE(m.text(), russian_text);
        QCOMPARE(m.source_text(), english);
        // reads_as_qstring_arg counts on no catalogue being installed, so this one must not
        // outlive its test.
        QCoreApplication::removeTranslator(&russian);
        // A text from outside is never translated, even one that is a message's source.
        QCOMPARE(Message::plain(QStringLiteral("firmware sent")).text(&russian), QStringLiteral("firmware sent"));
        // Shows that the catalogue does translate this source; without that, the plain text above
        // would stay English in any case.
        QVERIFY(tool_text("firmware sent").text(&russian) != QStringLiteral("firmware sent"));
    }

    // A journal is a file: what is in it may be anything.
    void stored_ones_from_outside_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("taken");
        QTest::newRow("text") << QByteArray(R"("as written")") << true;
        // The steps in "a" are lists of strings, each list filled in at once; this one reads "y
        // x".
        QTest::newRow("message") << QByteArray(R"({"c":"PexoTool","s":"%1 x","a":[["y"]]})") << true;
        QTest::newRow("number") << QByteArray("5") << false;
        QTest::newRow("no source") << QByteArray(R"({"c":"PexoTool"})") << false;
        QTest::newRow("unknown key") << QByteArray(R"({"s":"x","z":1})") << false;
        QTest::newRow("step not a list") << QByteArray(R"({"s":"%1","a":["y"]})") << false;
        QTest::newRow("empty step") << QByteArray(R"({"s":"%1","a":[[]]})") << false;
        QTest::newRow("ten at once") << QByteArray(R"({"s":"%1","a":[["1","2","3","4","5","6","7","8","9","10"]]})")
                                     << false;
        QTest::newRow("negative count") << QByteArray(R"({"c":"PexoTool","s":"%n","n":-2})") << false;
        QTest::newRow("fractional count") << QByteArray(R"({"c":"PexoTool","s":"%n","n":1.5})") << false;
        // Whole and positive, so only its size is wrong: it does not fit a 32-bit int.
        QTest::newRow("huge count") << QByteArray(R"({"c":"PexoTool","s":"%n","n":1e12})") << false;
        // Each pass makes the message so far the only argument of a new one, 40 levels deep,
        // though the text would still be just "x".
        QByteArray deep = R"("x")";
        for (int i = 0; i < 40; ++i)
            deep = R"({"s":"%1","a":[[)" + deep + "]]}";
        QTest::newRow("too deep") << deep << false;
        // Shallow but long: 600 steps of one string each, with a comma before each step but the
        // first.
        QByteArray wide = R"({"s":"x","a":[)";
        for (int i = 0; i < 600; ++i)
            wide += QByteArray(i ? "," : "") + R"(["y"])";
        QTest::newRow("too many parts") << wide + "]}" << false;
    }
    void stored_ones_from_outside()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, taken);
        const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]");
        // Without this, a mistyped row would parse to nothing and pass as refused for the wrong
        // reason.
        QVERIFY(doc.isArray());
        // A known text beforehand shows whether a refusal wrote anything into the caller's
        // message.
        Message m = Message::plain(QStringLiteral("unchanged"));
        QCOMPARE(Message::from_json(doc.array().at(0), &m), taken);
        if (!taken)
            QCOMPARE(m.text(), QStringLiteral("unchanged"));
    }
};

// Supplies the QCoreApplication that installing a translator needs, without a GUI.
QTEST_GUILESS_MAIN(TestMessage)
#include "tst_message.moc"
