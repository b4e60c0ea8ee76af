// Named files moved in acknowledged chunks (up) and fetched pieces (down).
#include "usb_handler.h"

#include "device_requests.h"
#include "packet.h"

namespace {

constexpr int kAckTimeoutMs = 10000;
constexpr int kPieceTimeoutMs = 15000;

} // namespace

int usb_handler::upload_file(const QByteArray &name, const QByteArray &data)
{
    const qint64 size = data.size();
    const quint16 count = upload_chunk_count(size);
    for (int k = 1; k <= count; ++k) {
        if (stop_connection_req) {
            qCDebug(lcEngine) << "Uploading cancelled by disconnection command";
            return RESULT_CANCELLED;
        }
        emit bar_percentage(int(100.0 / count * k));
        const qint64 offset = qint64(k - 1) * kUploadChunkSize;
        const int chunk_size = k == count ? int(size % kUploadChunkSize) : kUploadChunkSize;
        if (chunk_size == 0)
            break;  // the empty last chunk that the count includes is never sent
        qCDebug(lcEngine) << "Send chunk" << k;
        status_text(tr_text(QT_TRANSLATE_NOOP("usb_handler", "Передача фрагмента ")) + QString::number(k) +
                    tr_text(QT_TRANSLATE_NOOP("usb_handler", " из ")) + QString::number(count));
        QByteArray reply;
        if (!exchange(file_chunk_packet(name, data.mid(int(offset), chunk_size), quint16(k), count), kAckTimeoutMs,
                      &reply))
            return RESULT_FAILED;
        if (reply_type(reply) != MSG_FILE_CHUNK_ACK) {
            qCDebug(lcEngine) << "Recv wrong message type" << reply_type(reply);
            return RESULT_FAILED;
        }
        switch (reply_u8(reply, 15)) {
        case 1: qCDebug(lcEngine) << "Recv wrong result" << 1; return RESULT_FAILED;
        case 2: qCDebug(lcEngine) << "Recv signature error" << 2; return RESULT_FAILED;
        case 3: qCDebug(lcEngine) << "Recv file name error" << 3; return RESULT_FAILED;
        case 4: qCDebug(lcEngine) << "Recv chunk sequence error" << 4; return RESULT_FAILED;
        case -1: qCDebug(lcEngine) << "Recv wrong message type" << reply_type(reply); return RESULT_FAILED;
        default: break;
        }
        qCDebug(lcEngine) << "Chunk sucessfuly sended" << k;
    }
    emit bar_percentage(0);
    return RESULT_DONE;
}

int usb_handler::download_file(const QByteArray &name, QByteArray &out)
{
    out.clear();
    const bool is_log = name.contains("LOG");
    auto cancelled = [&]() {
        if (is_log && irq) {
            irq = false;
            qCDebug(lcEngine) << "Cancelled";
            return true;
        }
        if (stop_connection_req) {
            qCDebug(lcEngine) << "Downloading cancelled by disconnection command";
            return true;
        }
        return false;
    };
    // One piece: its file bytes, or false (progress reset) when the reply fails a check.
    auto fetch = [&](quint32 position, quint16 wanted, bool info, QByteArray *reply) {
        bool ok = exchange(get_file_packet(name, position, wanted), kPieceTimeoutMs, reply);
        if (ok && (reply_type(*reply) != MSG_GET_FILE_REPLY || reply->size() < 24)) {
            qCDebug(lcEngine) << "Recv wrong message type" << reply_type(*reply);
            ok = false;
        }
        if (ok) {
            switch (reply_u8(*reply, 19)) {
            case GET_FILE_BUSY: qCDebug(lcEngine) << "GET_FILE_BUSY"; ok = false; break;
            case GET_FILE_OUT_OF_DATA: qCDebug(lcEngine) << "GET_FILE_OUT_OF_DATA"; ok = false; break;
            case GET_FILE_MEMORY_ERROR:
            case 4: qCDebug(lcEngine) << "GET_FILE_MEMORY_ERROR"; ok = false; break;
            default: break;
            }
        }
        // The size field must echo the request, and a piece's bytes must all be there
        // (the information reply's bytes are not used).
        if (ok && (reply_u16(*reply, 17) != wanted || (!info && reply->size() - 24 != wanted))) {
            qCDebug(lcEngine) << "Wrong size received";
            ok = false;
        }
        if (!ok)
            emit bar_percentage(0);
        return ok;
    };

    qCDebug(lcEngine) << "Send request" << 0;
    if (cancelled())
        return RESULT_CANCELLED;
    QByteArray reply;
    if (!fetch(0, kDownloadPieceSize, true, &reply))
        return RESULT_FAILED;
    const quint32 total = reply_u32(reply, 13);
    quint32 done = qMin<quint32>(kDownloadPieceSize, total);
    quint32 remaining = total;
    if (total > 0)
        emit bar_percentage(int(100.0 * done / total));
    qCDebug(lcEngine) << "Chunk sucessfuly received" << remaining;
    while (remaining > 0) {
        const quint16 piece = quint16(qMin<quint32>(kDownloadPieceSize, remaining));
        const quint32 position = remaining - piece;
        qCDebug(lcEngine) << "Send request" << remaining;
        if (cancelled())
            return RESULT_CANCELLED;
        if (!fetch(position, piece, false, &reply))
            return RESULT_FAILED;
        const QByteArray bytes = reply.mid(20, reply.size() - 24);
        out.prepend(bytes);
        if (is_log)
            emit log_data(bytes);
        remaining = position;
        done = qMin(total, done + piece);
        emit bar_percentage(int(100.0 * done / total));
        qCDebug(lcEngine) << "Chunk sucessfuly received" << remaining;
    }
    emit bar_percentage(0);
    return RESULT_DONE;
}
