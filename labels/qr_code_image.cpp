/*
 * Paints the encoder's modules black on white, one pixel row per module row, then duplicates that
 * row downwards.
 */
#include "qr_code_image.h"

#include "qr_code_encoder.h"

#include <cstring>

QImage qr_code_image(const QrCodeEncoder &encoder, int scale, int quiet_zone)
{
    const int n = encoder.symbol_size;
    // 21 modules, quiet zone 4 and scale 3 give (21 + 8) * 3 = 87 pixels.
    const int side = (n + 2 * quiet_zone) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    image.fill(255);
    const int offset = quiet_zone * scale;
    for (int y = 0; y < n; ++y) {
        uchar *line = image.scanLine(offset + y * scale);
        for (int x = 0; x < n; ++x)
            if (encoder.modules[x][y])
                std::memset(line + offset + x * scale, 0, size_t(scale));
        // One byte per pixel, so side bytes cover the row without any scan line padding.
        for (int i = 1; i < scale; ++i)
            std::memcpy(image.scanLine(offset + y * scale + i), line, size_t(side));
    }
    return image;
}
