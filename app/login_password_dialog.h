// A small login form (login, password) for the update service's account.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

class login_password_dialog : public QDialog
{
    Q_OBJECT

public:
    explicit login_password_dialog(QWidget *parent = nullptr);

    QString login;
    QString password;

    // Puts a known login into the form and moves on to the password.
    void set_login_text(const QString &text);
    // Whether the user asked to keep the password (in the system keychain).
    bool remember_password() const;
    // Overwrites the password held by the form and by this object.
    void wipe();

public slots:
    void set_login(QString loginstring);
    void set_pass(QString passstring);

private:
    QLineEdit *login_edit_ = nullptr;
    QLineEdit *pass_edit_ = nullptr;
    QCheckBox *remember_ = nullptr;
};
