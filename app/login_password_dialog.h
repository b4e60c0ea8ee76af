// A small login form (login, password) for the update service's account.
#pragma once

#include <QDialog>
#include <QString>

class login_password_dialog : public QDialog
{
    Q_OBJECT

public:
    explicit login_password_dialog(QWidget *parent = nullptr);

    QString login;
    QString password;

public slots:
    void set_login(QString loginstring);
    void set_pass(QString passstring);
};
