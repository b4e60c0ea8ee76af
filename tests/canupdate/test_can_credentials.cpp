// The service login as a user setting and the password as a secret that
// never reaches the settings file.
#include "can_credentials.h"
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
        if (!works_ || !secrets_.contains(key))
            return false;
        *secret = secrets_.value(key);
        return true;
    }
    bool write(const QString &key, const QString &secret) override
    {
        if (works_)
            secrets_.insert(key, secret);
        return works_;
    }
    void remove(const QString &key) override { secrets_.remove(key); }
    QHash<QString, QString> *secrets() { return &secrets_; }

private:
    bool works_;
    QHash<QString, QString> secrets_;
};

} // namespace

class TestCanCredentials : public QObject
{
    Q_OBJECT

private slots:
    void login_is_a_setting_and_password_is_not()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("user.ini"));
        Session_secret_store store;
        {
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
        QVERIFY(!c.password(QStringLiteral("someone else"), &password));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(stored.contains("installer"));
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
        QHash<QString, QString> *in_keychain = keychain->secrets();
        Fallback_secret_store store(std::move(keychain), std::make_unique<Session_secret_store>());
        QVERIFY(store.write(QStringLiteral("canlog/a"), QStringLiteral("pw")));
        QCOMPARE(in_keychain->contains(QStringLiteral("canlog/a")), keychain_works);
        QString got;
        QVERIFY(store.read(QStringLiteral("canlog/a"), &got));
        QCOMPARE(got, QStringLiteral("pw"));
        store.remove(QStringLiteral("canlog/a"));
        QVERIFY(!store.read(QStringLiteral("canlog/a"), &got));
        QVERIFY(in_keychain->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCanCredentials)
#include "test_can_credentials.moc"
