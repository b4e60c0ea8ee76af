// Pictures of an encoded QR Code symbol.
#pragma once

#include <QImage>

class QrCodeEncoder;

// The standard quiet zone around a symbol, in modules.
constexpr int kQrQuietZone = 4;

// The last symbol `encoder` made, black on white, `scale` pixels per module,
// with `quiet_zone` light modules on every side.
QImage qr_code_image(const QrCodeEncoder &encoder, int scale, int quiet_zone = kQrQuietZone);
