// The device selection dialog's filter and choice, and the login form.
#include "login_password_dialog.h"
#include "select_device_dialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void ok_needs_a_choice();
    void entries_shown_whole();
    void login_form();
};

void TestDialogs::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    const QString ab = QStringLiteral("AB0001: truck"), cd = QStringLiteral("CD0002: Bus AB");
    QTest::newRow("empty shows all") << QString() << QStringList{ab, cd};
    QTest::newRow("ignores case") << QStringLiteral("ab0") << QStringList{ab};
    QTest::newRow("anywhere in the text") << QStringLiteral("bus") << QStringList{cd};
    QTest::newRow("in list order") << QStringLiteral("ab") << QStringList{ab, cd};
    QTest::newRow("nothing matches") << QStringLiteral("zz") << QStringList{};
}

void TestDialogs::filter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    select_device_dialog d({QStringLiteral("AB0001: truck"), QStringLiteral("CD0002: Bus AB")});
    d.findChild<QLineEdit *>()->setText(QStringLiteral("x"));  // a change, whatever the filter
    d.findChild<QLineEdit *>()->setText(filter);
    auto *list = d.findChild<QListWidget *>();
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    QCOMPARE(texts, shown);
}

void TestDialogs::ok_needs_a_choice()
{
    select_device_dialog d({QStringLiteral("AB0001: truck"), QStringLiteral("CD0002: bus")});
    QSignalSpy done(&d, &QDialog::finished);
    auto *list = d.findChild<QListWidget *>();
    auto *ok = d.findChild<QPushButton *>(QStringLiteral("ok"));
    d.show();
    list->setCurrentRow(1);
    QCOMPARE(d.selected_device, QStringLiteral("CD0002: bus"));
    // Filtering the choice away empties it, and Ok then does nothing.
    d.findChild<QLineEdit *>()->setText(QStringLiteral("nothing"));
    QCOMPARE(d.selected_device, QString());
    ok->click();
    QCOMPARE(done.count(), 0);
    d.findChild<QLineEdit *>()->setText(QString());
    list->setCurrentRow(0);
    ok->click();
    QCOMPARE(done.count(), 1);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.selected_device, QStringLiteral("AB0001: truck"));
}

// The longest entry the relay can list (a 16-character identifier and a
// 40-character description) reads whole, without scrolling sideways.
void TestDialogs::entries_shown_whole()
{
    const QString longest = QStringLiteral("8693110000010430: Scania R440 fleet 12, driver A. Petrov 7");
    QCOMPARE(longest.size(), 16 + 2 + 40);
    select_device_dialog d({QStringLiteral("AB0001: truck"), longest});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto *list = d.findChild<QListWidget *>();
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    QVERIFY(list->visualItemRect(list->item(1)).right() <= list->viewport()->width());
}

void TestDialogs::login_form()
{
    login_password_dialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Авторизация"));
    auto *login = d.findChild<QLineEdit *>(QStringLiteral("login"));
    auto *password = d.findChild<QLineEdit *>(QStringLiteral("password"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    d.show();
    QTest::keyClicks(login, QStringLiteral("installer"));
    QTest::keyClicks(password, QStringLiteral("s3cret"));
    QCOMPARE(d.login, QStringLiteral("installer"));
    QCOMPARE(d.password, QStringLiteral("s3cret"));
    // Only user edits count.
    login->setText(QStringLiteral("other"));
    QCOMPARE(d.login, QStringLiteral("installer"));
    QCOMPARE(d.size(), d.sizeHint());
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
