// The user's CAN-LOG login and password. The login is a user setting; the
// password is a secret kept in the system keychain where there is one, else
// only for the running session, and never in the settings.
#pragma once

#include <QHash>
#include <QString>

#include <memory>

class QSettings;

// Where the password lives. Implementations never log the values.
class Secret_store
{
public:
    virtual ~Secret_store() = default;
    // False when nothing is stored under key or the store cannot be reached.
    virtual bool read(const QString &key, QString *secret) = 0;
    virtual bool write(const QString &key, const QString &secret) = 0;
    virtual void remove(const QString &key) = 0;
};

// Keeps secrets in memory until the process ends.
class Session_secret_store : public Secret_store
{
public:
    ~Session_secret_store() override;
    bool read(const QString &key, QString *secret) override;
    bool write(const QString &key, const QString &secret) override;
    void remove(const QString &key) override;

private:
    QHash<QString, QString> secrets_;
};

// Tries `primary` (the keychain) first; whatever it cannot keep stays in the
// session store.
class Fallback_secret_store : public Secret_store
{
public:
    Fallback_secret_store(std::unique_ptr<Secret_store> primary, std::unique_ptr<Secret_store> session);
    bool read(const QString &key, QString *secret) override;
    bool write(const QString &key, const QString &secret) override;
    void remove(const QString &key) override;

private:
    std::unique_ptr<Secret_store> primary_;
    std::unique_ptr<Secret_store> session_;
};

// The system keychain when the program was built with it, with the session as
// fallback; the session store alone otherwise.
std::unique_ptr<Secret_store> make_system_secret_store();

class Can_credentials
{
public:
    // settings: the user's settings; store: where the password goes.
    Can_credentials(QSettings *settings, Secret_store *store);

    // The saved login, or the built-in default login when none was saved.
    QString login() const;
    void set_login(const QString &login);

    // The remembered password of `login`; false when there is none and the
    // user has to be asked.
    bool password(const QString &login, QString *password) const;
    bool remember_password(const QString &login, const QString &password);
    void forget_password(const QString &login);

private:
    QSettings *settings_;
    Secret_store *store_;
};
