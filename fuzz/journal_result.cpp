// A journal's result as it is stored, its message's code and arguments, from
// a file that anyone may have edited: taken only when it is one we could have
// written, and then it reads the same after being written again.
#include "fuzz_check.h"

#include "message.h"

#include <QJsonArray>
#include <QJsonDocument>

// Qt 5.15's JSON parser leaks the values of a key an object names twice
// (seen with a five-line program outside this one): not ours to find here.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt5Core.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Input input(data, size);
    const QJsonDocument doc = QJsonDocument::fromJson("[" + input.bytes() + "]");
    if (!doc.isArray() || doc.array().size() != 1)
        return 0;
    Message m;
    if (!Message::from_json(doc.array().at(0), &m))
        return 0;
    const QString text = m.text();
    const QByteArray again = QJsonDocument(QJsonArray{m.to_json()}).toJson(QJsonDocument::Compact);
    Message back;
    FUZZ_CHECK(Message::from_json(QJsonDocument::fromJson(again).array().at(0), &back));
    FUZZ_CHECK(back.text() == text && back.source_text() == m.source_text());
    return 0;
}
