/*
 * Collects a login and a password in two line edits and copies what the user types into the public
 * fields login and password. The caller reads these fields after exec() has accepted, and calls
 * wipe() when it is done. The copying follows textEdited, which Qt emits for the user's edits
 * only, so code that changes an edit must update the field too.
 */
#include "login_password_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

login_password_dialog::login_password_dialog(QWidget *parent) : QDialog(parent)
{
    // Marked for the catalogue, yet it stays Russian (tests/engine/texts_kept_in_russian.txt).
    setWindowTitle(tr("Авторизация"));
    auto *layout = new QVBoxLayout(this);
    auto *login_edit = login_edit_ = new QLineEdit(this);
    login_edit->setObjectName(QStringLiteral("login"));
    auto *pass_edit = pass_edit_ = new QLineEdit(this);
    pass_edit->setObjectName(QStringLiteral("password"));
    pass_edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(new QLabel(tr("Логин"), this));
    layout->addWidget(login_edit);
    layout->addWidget(new QLabel(tr("Пароль"), this));
    layout->addWidget(pass_edit);
    remember_ = new QCheckBox(tr("Запомнить пароль"), this);
    remember_->setObjectName(QStringLiteral("remember"));
    layout->addWidget(remember_);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(tr("OK"), this);
    // Return in either edit presses this button and accepts the form.
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Отмена"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(login_edit, &QLineEdit::textEdited, this, &login_password_dialog::set_login);
    connect(pass_edit, &QLineEdit::textEdited, this, &login_password_dialog::set_pass);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void login_password_dialog::set_login(QString loginstring)
{
    login = loginstring;
}

void login_password_dialog::set_pass(QString passstring)
{
    password = passstring;
}

void login_password_dialog::set_login_text(const QString &text)
{
    // setText() emits no textEdited. Without the assignment below, a login shown but left
    // untouched would reach the caller as an empty one.
    login_edit_->setText(text);
    login = text;
    // With no known login the focus is left alone, as the login has to be typed first.
    if (!text.isEmpty())
        pass_edit_->setFocus();
}

bool login_password_dialog::remember_password() const
{
    return remember_->isChecked();
}

void login_password_dialog::wipe()
{
    password.fill(QChar(0));
    password.clear();
    // Clearing the edit emits no textEdited either, so the field is cleared separately above. The
    // login and the check box keep their state.
    pass_edit_->clear();
}
