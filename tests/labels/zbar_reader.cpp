/*
 * Lets the label tests check symbols as pictures: one function renders an encoder's symbol to a
 * PNG, the other runs zbarimg on a picture and returns the bytes it prints.
 */
#include "zbar_reader.h"

#include "qr_code_encoder.h"
#include "qr_code_image.h"

#include <QProcess>

bool write_symbol_png(const QrCodeEncoder &encoder, const QString &path, int scale)
{
    return qr_code_image(encoder, scale).save(path, "PNG");
}

bool zbar_decode(const QString &path, QByteArray *data, QString *error)
{
    QProcess zbar;
    // -Sbinary: the bytes as they are, no guessing of a character set.
    zbar.start(QStringLiteral(ZBARIMG_PATH),
               {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                QStringLiteral("-Sqrcode.enable"), QStringLiteral("-Sbinary"), path});
    // A program that cannot be started ends up here too, because waitForFinished then returns
    // false.
    if (!zbar.waitForFinished(20000) || zbar.exitStatus() != QProcess::NormalExit) {
        *error = QStringLiteral("zbarimg did not finish: %1").arg(zbar.errorString());
        zbar.kill();
        zbar.waitForFinished();
        return false;
    }
    // Like the branch above, this sets only the error and leaves the caller's data untouched.
    if (zbar.exitCode() != 0) {
        *error = QStringLiteral("zbarimg found no symbol (exit %1): %2")
                     .arg(zbar.exitCode())
                     .arg(QString::fromLocal8Bit(zbar.readAllStandardError()).trimmed());
        return false;
    }
    *data = zbar.readAllStandardOutput();
    return true;
}
