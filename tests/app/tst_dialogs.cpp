// The device selection dialog's filter and choice, and the login form.
#include "login_password_dialog.h"
#include "select_device_dialog.h"
#include "test_user.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Drives the device selection dialog and the login form through their child widgets, and checks
// what the dialogs then hold in selected_device, login, password and result(). Qt Test calls
// init() before each case and each data row, so they start with a new user folder and no
// remembered device. A method ending in _data fills a table, and the method it is named after runs
// once per row. The last case uses the same folder to carry a choice from one dialog to the next.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // The device chosen is kept for the next run: in a user folder of the
    // test's own, so that no case finds what another (or the developer) chose.
    void init()
    {
        // The new folder exists before reset() destroys the previous QTemporaryDir, which deletes
        // its folder along with what the last case stored.
        user_.reset(new QTemporaryDir);
        // A failure here returns before use_user_folder(), and Qt Test then skips the case, so
        // nothing runs against a folder that was not made.
        QVERIFY(user_->isValid());
        use_user_folder(user_->path());
    }
    void filter_data();
    void filter();
    void ok_needs_a_choice();
    void entries_shown_whole();
    void ok_enabled_only_with_a_choice();
    void chosen_without_ok_data();
    void chosen_without_ok();
    void buttons_read_as_elsewhere();
    void filter_has_a_hint();
    void login_form();
    void chosen_device_offered_next_time();

private:
    std::unique_ptr<QTemporaryDir> user_;
};

void TestDialogs::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    // The second entry has AB in its description, so "ab" finds both entries while "ab0" finds the
    // first alone.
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
    // QLineEdit emits textChanged only when the text differs, and a new dialog's field is already
    // empty. As x occurs in neither entry, the list is emptied first, and the empty filter has to
    // bring both back.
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
    // QDialog emits finished() for a rejection as well as an acceptance, so the count is checked
    // together with result().
    QSignalSpy done(&d, &QDialog::finished);
    auto *list = d.findChild<QListWidget *>();
    auto *ok = d.findChild<QPushButton *>(QStringLiteral("ok"));
    d.show();
    list->setCurrentRow(1);
    QCOMPARE(d.selected_device, QStringLiteral("CD0002: bus"));
    // Filtering the choice away empties it, and Ok then does nothing.
    d.findChild<QLineEdit *>()->setText(QStringLiteral("nothing"));
    QCOMPARE(d.selected_device, QString());
    // QAbstractButton::click() does nothing on a disabled button, so the dialog stays open and the
    // spy counts no finish.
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
    // Checks the sample itself: 16 + 2 + 40 = 58 characters, the 2 being the colon and space. An
    // edit that shortened it would make the width checks below pass too easily.
    QCOMPARE(longest.size(), 16 + 2 + 40);
    select_device_dialog d({QStringLiteral("AB0001: truck"), longest});
    d.show();
    // The scroll range and item rectangles depend on the final layout, so the window has to be on
    // screen before they are measured.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto *list = d.findChild<QListWidget *>();
    // A maximum of 0 means there is no sideways range to scroll.
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    QVERIFY(list->visualItemRect(list->item(1)).right() <= list->viewport()->width());
}

void TestDialogs::ok_enabled_only_with_a_choice()
{
    select_device_dialog d({QStringLiteral("AB0001: truck"), QStringLiteral("CD0002: bus")});
    d.show();
    auto *ok = d.findChild<QPushButton *>(QStringLiteral("ok"));
    auto *filter = d.findChild<QLineEdit *>();
    // init() left no remembered device, so no entry is current on opening.
    QVERIFY(!ok->isEnabled());
    d.findChild<QListWidget *>()->setCurrentRow(1);
    QVERIFY(ok->isEnabled());
    filter->setText(QStringLiteral("nothing"));
    QVERIFY(!ok->isEnabled());
    // Clearing the filter brings the entries back but not the choice that was filtered away, so Ok
    // stays disabled until an entry is picked again.
    filter->setText(QString());
    QVERIFY(!ok->isEnabled());
}

void TestDialogs::chosen_without_ok_data()
{
    // These words pick the branch in chosen_without_ok(). Its final else takes whatever the others
    // do not match, so a new word needs a branch of its own.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("double-click on an entry") << QStringLiteral("double-click") << QString()
                                              << QStringLiteral("CD0002: bus");
    QTest::newRow("Enter on the filter's single match") << QStringLiteral("enter") << QStringLiteral("cd")
                                                        << QStringLiteral("CD0002: bus");
    QTest::newRow("Enter on the chosen entry") << QStringLiteral("enter on list") << QString()
                                               << QStringLiteral("CD0002: bus");
    // From the filter to the list with the keyboard alone.
    QTest::newRow("Down from the filter, Enter") << QStringLiteral("down") << QStringLiteral("0")
                                                 << QStringLiteral("AB0001: truck");
    // The filter 0 occurs in both identifiers, so both entries stay listed: the first Down reaches
    // row 0, the second row 1.
    QTest::newRow("Down from the filter, Down, Enter") << QStringLiteral("down, down") << QStringLiteral("0")
                                                       << QStringLiteral("CD0002: bus");
}

void TestDialogs::chosen_without_ok()
{
    QFETCH(QString, how);
    QFETCH(QString, filter);
    QFETCH(QString, chosen);
    select_device_dialog d({QStringLiteral("AB0001: truck"), QStringLiteral("CD0002: bus")});
    QSignalSpy done(&d, &QDialog::finished);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto *list = d.findChild<QListWidget *>();
    auto *edit = d.findChild<QLineEdit *>();
    QTest::keyClicks(edit, filter);
    if (how == QLatin1String("double-click")) {
        const QRect r = list->visualItemRect(list->item(1));
        // The plain click comes first, as with a real mouse, so the entry is pressed and released
        // before the double-click. Item views take mouse events on their viewport, whose
        // coordinates visualItemRect() uses.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    } else if (how == QLatin1String("enter")) {
        // The list is not touched here, so the dialog itself has to take the single match as the
        // choice.
        QTest::keyClick(edit, Qt::Key_Return);
    } else if (how.startsWith(QLatin1String("down"))) {
        QTest::keyClick(edit, Qt::Key_Down);
        // Down must move the focus as well as the selection, or the Return sent to the list would
        // not be what a user's keyboard does. The cast gives QCOMPARE two operands of one type.
        QCOMPARE(d.focusWidget(), static_cast<QWidget *>(list));
        QCOMPARE(list->currentRow(), 0);
        if (how == QLatin1String("down, down"))
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    } else {
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Return);
    }
    // Exactly one finish: a gesture handled twice, say by both the list and a default button,
    // would show up here.
    QCOMPARE(done.count(), 1);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.selected_device, chosen);
}

// The same button reads the same in every dialog: "OK", as in the message boxes.
void TestDialogs::buttons_read_as_elsewhere()
{
    select_device_dialog d({QStringLiteral("AB0001: truck")});
    QCOMPARE(d.findChild<QPushButton *>(QStringLiteral("ok"))->text(), QStringLiteral("OK"));
    login_password_dialog l;
    QStringList texts;
    for (QPushButton *b : l.findChildren<QPushButton *>())
        texts << b->text();
    QVERIFY2(texts.contains(QStringLiteral("OK")), qPrintable(texts.join(QLatin1Char(','))));
}

void TestDialogs::filter_has_a_hint()
{
    select_device_dialog d({QStringLiteral("AB0001: truck")});
    QVERIFY(!d.findChild<QLineEdit *>()->placeholderText().isEmpty());
}

void TestDialogs::login_form()
{
    login_password_dialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Авторизация"));
    auto *login = d.findChild<QLineEdit *>(QStringLiteral("login"));
    auto *password = d.findChild<QLineEdit *>(QStringLiteral("password"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    d.show();
    // Typed key by key because QLineEdit emits textEdited for typing but not for setText().
    QTest::keyClicks(login, QStringLiteral("installer"));
    QTest::keyClicks(password, QStringLiteral("s3cret"));
    QCOMPARE(d.login, QStringLiteral("installer"));
    QCOMPARE(d.password, QStringLiteral("s3cret"));
    // Only user edits count.
    login->setText(QStringLiteral("other"));
    QCOMPARE(d.login, QStringLiteral("installer"));
    QCOMPARE(d.size(), d.sizeHint());
}

// The device accepted is the current entry when the next list is shown, found
// by its identifier when its description has changed; nothing is chosen for
// the user when it is gone.
void TestDialogs::chosen_device_offered_next_time()
{
    {
        // This dialog is destroyed at the end of the block, so the later ones can learn of the
        // choice only from what was stored.
        select_device_dialog d({QStringLiteral("AB0001: truck"), QStringLiteral("CD0002: bus")});
        d.findChild<QListWidget *>()->setCurrentRow(1);
        d.findChild<QPushButton *>(QStringLiteral("ok"))->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    // The remembered device is CD0002. In the second list it has moved from row 1 to row 0 under a
    // new description, so neither its row nor its whole text would find it; in the third it is
    // absent. No dialog in the loop is accepted, so the test makes no new choice between cases.
    const QList<QPair<QStringList, QString>> cases = {
        {{QStringLiteral("AB0001: truck"), QStringLiteral("CD0002: bus")}, QStringLiteral("CD0002: bus")},
        {{QStringLiteral("CD0002: bus, parked"), QStringLiteral("AB0001: truck")}, QStringLiteral("CD0002: bus, parked")},
        {{QStringLiteral("AB0001: truck"), QStringLiteral("EF0003: van")}, QString()},
    };
    for (const auto &c : cases) {
        select_device_dialog d(c.first);
        auto *list = d.findChild<QListWidget *>();
        // currentItem() is null when nothing is chosen, which is compared as an empty string.
        QCOMPARE(list->currentItem() ? list->currentItem()->text() : QString(), c.second);
        QCOMPARE(d.findChild<QPushButton *>(QStringLiteral("ok"))->isEnabled(), !c.second.isEmpty());
    }
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
