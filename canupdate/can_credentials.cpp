/*
 * Splits a service account between two places: the login goes into QSettings, the password into a
 * Secret_store under a key derived from that login. Can_credentials uses both through plain
 * pointers and owns neither, so they must outlive it. With the keychain compiled in, the store is
 * a pair that writes to the keychain first and falls back to process memory. Failures of read and
 * write come back as false; remove reports nothing.
 */
#include "can_credentials.h"

#include "pexo_config.h"

#include <QSettings>

#ifdef PEXO_HAVE_KEYCHAIN
#include <QEventLoop>
#include PEXO_KEYCHAIN_HEADER // qt5keychain/ or qt6keychain/
#endif

namespace {

const char kLoginKey[] = "canlog/login";

QString secret_key(const QString &login)
{
    // The login is part of the key, so passwords of different logins are kept side by side:
    // "user1" is stored under "canlog/user1".
    return QStringLiteral("canlog/") + login;
}

void wipe(QString *s)
{
    s->fill(QChar(0));
    s->clear();
}

#ifdef PEXO_HAVE_KEYCHAIN
const char kService[] = "pexo-configurator";

// QtKeychain's jobs are asynchronous; these calls wait for them in a local loop.
class Keychain_secret_store : public Secret_store
{
public:
    bool read(const QString &key, QString *secret) override
    {
        QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
        // The job is a local object, so it must not delete itself after finishing.
        job.setAutoDelete(false);
        // With no usable keychain the job then fails instead of storing plain text, and the write
        // falls through to the session store.
        job.setInsecureFallback(false);
        job.setKey(key);
        run(&job);
        if (job.error() != QKeychain::NoError)
            return false;
        *secret = job.textData();
        return true;
    }

    bool write(const QString &key, const QString &secret) override
    {
        QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        job.setTextData(secret);
        run(&job);
        return job.error() == QKeychain::NoError;
    }

    void remove(const QString &key) override
    {
        QKeychain::DeletePasswordJob job(QString::fromLatin1(kService));
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        run(&job);
    }

private:
    static void run(QKeychain::Job *job)
    {
        // start() only begins the job, so the local loop turns it into a blocking call. Other
        // events of the thread are still handled meanwhile, so callers can be re-entered.
        QEventLoop loop;
        QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job->start();
        loop.exec();
    }
};
#endif

} // namespace

Session_secret_store::~Session_secret_store()
{
    for (QString &s : secrets_)
        wipe(&s);
}

bool Session_secret_store::read(const QString &key, QString *secret)
{
    const auto it = secrets_.constFind(key);
    if (it == secrets_.constEnd())
        return false;
    *secret = it.value();
    return true;
}

bool Session_secret_store::write(const QString &key, const QString &secret)
{
    secrets_.insert(key, secret);
    return true;
}

void Session_secret_store::remove(const QString &key)
{
    auto it = secrets_.find(key);
    if (it != secrets_.end()) {
        wipe(&it.value());
        secrets_.erase(it);
    }
}

Fallback_secret_store::Fallback_secret_store(std::unique_ptr<Secret_store> primary,
                                             std::unique_ptr<Secret_store> session)
    : primary_(std::move(primary)), session_(std::move(session))
{
}

bool Fallback_secret_store::read(const QString &key, QString *secret)
{
    // The session goes first because it holds a password only after a failed keychain write, which
    // makes it newer than what the keychain may still have.
    return session_->read(key, secret) || primary_->read(key, secret);
}

bool Fallback_secret_store::write(const QString &key, const QString &secret)
{
    if (primary_->write(key, secret)) {
        // A session copy left by an earlier failed write would otherwise hide the new keychain
        // value from read().
        session_->remove(key);
        return true;
    }
    return session_->write(key, secret);
}

void Fallback_secret_store::remove(const QString &key)
{
    // Both stores are cleared, since an older password can sit in the keychain beneath a session
    // copy.
    session_->remove(key);
    primary_->remove(key);
}

std::unique_ptr<Secret_store> make_system_secret_store()
{
#ifdef PEXO_HAVE_KEYCHAIN
    return std::make_unique<Fallback_secret_store>(std::make_unique<Keychain_secret_store>(),
                                                   std::make_unique<Session_secret_store>());
#else
    return std::make_unique<Session_secret_store>();
#endif
}

Can_credentials::Can_credentials(QSettings *settings, Secret_store *store)
    : settings_(settings), store_(store)
{
}

QString Can_credentials::login() const
{
    // The default applies only while the key is absent from the settings.
    return settings_->value(QLatin1String(kLoginKey), QString::fromUtf8(pexo_config::canlog_default_login))
        .toString();
}

void Can_credentials::set_login(const QString &login)
{
    settings_->setValue(QLatin1String(kLoginKey), login);
}

bool Can_credentials::password(const QString &login, QString *password) const
{
    return store_->read(secret_key(login), password);
}

bool Can_credentials::remember_password(const QString &login, const QString &password)
{
    return store_->write(secret_key(login), password);
}

void Can_credentials::forget_password(const QString &login)
{
    store_->remove(secret_key(login));
}
