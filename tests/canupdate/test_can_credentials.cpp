// The service login as a user setting and the password as a secret that
// never reaches the settings file.
#include "can_credentials.h"
#include "can_service_config.h"
#include "pexo_config.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for a keychain: works, or fails like one that is not there.
class Fake_keychain : public Secret_store
{
public:
    explicit Fake_keychain(bool works) : works_(works) {}
    bool read(const QString &key, QString *secret) override
    {
        // A miss and a dead keychain look the same to the caller: false, with *secret left as it
        // was.
        if (!works_ || !secrets_.contains(key))
            return false;
        *secret = secrets_.value(key);
        return true;
    }
    bool write(const QString &key, const QString &secret) override
    {
        // When the keychain does not work nothing is kept and false comes back, which tells
        // Fallback_secret_store to turn to its second store.
        if (works_)
            secrets_.insert(key, secret);
        return works_;
    }
    void remove(const QString &key) override { secrets_.remove(key); }
    // Gives the test direct sight of the map, so it can tell which store took a secret. The
    // pointer is good only while this object lives.
    QHash<QString, QString> *secrets() { return &secrets_; }

private:
    bool works_;
    QHash<QString, QString> secrets_;
};

} // namespace

// The tests work on a settings file in a temporary directory, so the user's own settings are
// neither read nor changed.
class TestCanCredentials : public QObject
{
    Q_OBJECT

private slots:
    // The user may point the program at another service; anything that is not a
    // host name or a port leaves the built-in value.
    void service_address_from_settings_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("want_address");
        QTest::addColumn<QString>("want_host");
        QTest::addColumn<int>("want_port");
        const Can_service_config d = Can_service_config::defaults();
        const QString da = d.address, dh = QString::fromLatin1(d.host_name);
        // A null QString here means that the key is not written at all, which differs from a key
        // with an empty value.
        QTest::newRow("nothing set") << QString() << QString() << QString() << da << dh << int(d.port);
        QTest::newRow("all set") << "127.0.0.1" << "update.example" << "8080" << "127.0.0.1" << "update.example" << 8080;
        // Each value is judged by itself: the host with a line break falls back to the default,
        // while the address and port 80 beside it are still taken.
        QTest::newRow("header in the host") << "127.0.0.1" << "x\r\nCookie: a=b" << "80" << "127.0.0.1" << dh << 80;
        QTest::newRow("spaces in the address") << "a b" << QString() << "0" << da << dh << int(d.port);
        // 65535 is the largest port. Cut to 16 bits, 65536 would become 0, so the range has to be
        // checked before the value is narrowed.
        QTest::newRow("port too big") << QString() << QString() << "65536" << da << dh << int(d.port);
        QTest::newRow("port not a number") << QString() << QString() << "http" << da << dh << int(d.port);
    }

    void service_address_from_settings()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, want_address);
        QFETCH(QString, want_host);
        QFETCH(int, want_port);
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("user.ini")), QSettings::IniFormat);
        if (!address.isNull())
            settings.setValue(QStringLiteral("canlog/address"), address);
        if (!host.isNull())
            settings.setValue(QStringLiteral("canlog/host"), host);
        if (!port.isNull())
            settings.setValue(QStringLiteral("canlog/port"), port);
        const Can_service_config c = Can_service_config::from_settings(settings);
        QCOMPARE(c.address, want_address);
        QCOMPARE(QString::fromLatin1(c.host_name), want_host);
        QCOMPARE(int(c.port), want_port);
        // No cookie key was written, so the cookie must come through from the defaults whatever
        // the other three values are.
        QCOMPARE(c.cookie_mailplan, Can_service_config::defaults().cookie_mailplan);
    }

    void login_is_a_setting_and_password_is_not()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("user.ini"));
        // Declared outside the inner block because both Can_credentials objects use it: the
        // password has to outlive the first one without being in the file.
        Session_secret_store store;
        {
            // The block ends the life of the first QSettings, whose destructor writes pending
            // changes to disk. The second one and the raw read below depend on that.
            QSettings settings(path, QSettings::IniFormat);
            Can_credentials c(&settings, &store);
            QCOMPARE(c.login(), QString::fromUtf8(pexo_config::canlog_default_login));
            c.set_login(QStringLiteral("installer"));
            QVERIFY(c.remember_password(QStringLiteral("installer"), QStringLiteral("Tr0ub4dor&3")));
        }
        QSettings settings(path, QSettings::IniFormat);
        Can_credentials c(&settings, &store);
        QCOMPARE(c.login(), QStringLiteral("installer"));
        QString password;
        QVERIFY(c.password(QStringLiteral("installer"), &password));
        QCOMPARE(password, QStringLiteral("Tr0ub4dor&3"));
        // Passwords are kept per login, so a different login must not get the one stored for
        // installer.
        QVERIFY(!c.password(QStringLiteral("someone else"), &password));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        // Shows that the file was really written; without this the next check would also pass on
        // an empty file.
        QVERIFY(stored.contains("installer"));
        // The searched text stops before the '&', so the result does not depend on how the ini
        // format writes punctuation.
        QVERIFY(!stored.contains("Tr0ub4dor"));

        c.forget_password(QStringLiteral("installer"));
        QVERIFY(!c.password(QStringLiteral("installer"), &password));
    }

    void keychain_first_session_otherwise_data()
    {
        QTest::addColumn<bool>("keychain_works");
        QTest::newRow("keychain") << true;
        QTest::newRow("no keychain") << false;
    }

    void keychain_first_session_otherwise()
    {
        QFETCH(bool, keychain_works);
        auto keychain = std::make_unique<Fake_keychain>(keychain_works);
        // Taken before the move below. Moving the unique_ptr hands over ownership but leaves the
        // object where it is, so the pointer still works while the store holds it.
        QHash<QString, QString> *in_keychain = keychain->secrets();
        Fallback_secret_store store(std::move(keychain), std::make_unique<Session_secret_store>());
        QVERIFY(store.write(QStringLiteral("canlog/a"), QStringLiteral("pw")));
        // The write succeeds in both rows; this shows where the secret went: into the keychain if
        // it works, otherwise only into the session store.
        QCOMPARE(in_keychain->contains(QStringLiteral("canlog/a")), keychain_works);
        QString got;
        QVERIFY(store.read(QStringLiteral("canlog/a"), &got));
        QCOMPARE(got, QStringLiteral("pw"));
        store.remove(QStringLiteral("canlog/a"));
        // Removal has to reach whichever store holds the secret, or the old password could still
        // be read back.
        QVERIFY(!store.read(QStringLiteral("canlog/a"), &got));
        QVERIFY(in_keychain->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCanCredentials)
#include "test_can_credentials.moc"
