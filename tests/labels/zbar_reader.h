// Reads QR Code symbols back with zbar's command-line reader, the way a
// scanner on the production line would.
#pragma once

#include <QByteArray>
#include <QString>

class QrCodeEncoder;

// Writes the encoder's last symbol as a PNG with a quiet zone of four modules.
bool write_symbol_png(const QrCodeEncoder &encoder, const QString &path, int scale = 2);

// The bytes of the one QR Code symbol in the picture at `path`, exactly as
// encoded; false with a reason when zbarimg finds none.
bool zbar_decode(const QString &path, QByteArray *data, QString *error);
