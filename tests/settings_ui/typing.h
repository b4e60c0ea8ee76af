// Typing into a line edit as a user does: the old text selected and deleted,
// then key events that carry the text itself, so that Cyrillic is typed too.
#pragma once

#include <QLineEdit>
#include <QTest>

inline void type_into(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
