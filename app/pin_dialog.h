// The tracker's PIN, asked for when it refuses the one it was given: OK only
// for four characters, with the reason said under the field while it is not.
#pragma once

#include <QInputDialog>

class QLabel;

class PinDialog : public QInputDialog
{
    Q_OBJECT

public:
    static constexpr int kPinLength = 4;

    // `question` names the device and says whether a PIN was refused.
    explicit PinDialog(const QString &question, QWidget *parent = nullptr);

    // Why OK does not take what is typed; empty when it does.
    QString reason() const;

    void done(int result) override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void update_ok();
    void retranslate();

    QLabel *reason_label_ = nullptr;
};
