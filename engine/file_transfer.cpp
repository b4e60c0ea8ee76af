// Named files moved in acknowledged chunks (up) and fetched pieces (down).
#include "usb_handler.h"

#include "device_requests.h"
#include "packet.h"

namespace {

// Acknowledgement and file reply fields.
constexpr int kAckResultAt = 15;
// These offsets count from the start of what reply_body returns, not from the raw reply. The total
// fills bytes 13 to 16, the piece size 17 and 18, the result 19, and the data runs from 20, so
// kPieceDataAt is also the shortest body that holds all the fields.
constexpr int kFileTotalAt = 13;
constexpr int kPieceSizeAt = 17;
constexpr int kPieceResultAt = 19;
constexpr int kPieceDataAt = 20;

} // namespace

// True means the caller has to stop: the user has already been told why.
bool usb_handler::refuse_oversized(qint64 size)
{
    if (upload_fits(size))
        return false;
    qCDebug(lcEngine) << "File too large" << size;
    status(QT_TRANSLATE_NOOP("usb_handler", "Файл слишком велик для передачи"));
    return true;
}

int usb_handler::upload_file(const QByteArray &name, const QByteArray &data, int *refusal)
{
    const qint64 size = data.size();
    // Refused before anything is sent: the 16-bit chunk count would wrap.
    if (refuse_oversized(size))
        return RESULT_FAILED;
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
        // A step of the transfer, not its result: beside the result, as polling is.
        status_text(tr_text(QT_TRANSLATE_NOOP("usb_handler", "Передача фрагмента ")) + QString::number(k) +
                        tr_text(QT_TRANSLATE_NOOP("usb_handler", " из ")) + QString::number(count),
                    STATUS_ROUTINE);
        QByteArray reply;
        const Exchange e = exchange(file_chunk_packet(name, data.mid(int(offset), chunk_size), quint16(k), count),
                                    upload_ack_ms_.load(), &reply);
        if (e != Exchange::Reply)
            return no_reply(e);
        const QByteArray body = reply_body(reply);
        if (reply_type(body) != MSG_FILE_CHUNK_ACK) {
            qCDebug(lcEngine) << "Recv wrong message type" << reply_type(body);
            return RESULT_FAILED;
        }
        // An error result is the device's own refusal.
        const int result = reply_u8(body, kAckResultAt);
        if (refusal && result >= REFUSED_RESULT && result <= REFUSED_SEQUENCE)
            *refusal = result;
        switch (result) {
        case 1: qCDebug(lcEngine) << "Recv wrong result" << 1; return RESULT_REFUSED;
        case 2: qCDebug(lcEngine) << "Recv signature error" << 2; return RESULT_REFUSED;
        case 3: qCDebug(lcEngine) << "Recv file name error" << 3; return RESULT_REFUSED;
        case 4: qCDebug(lcEngine) << "Recv chunk sequence error" << 4; return RESULT_REFUSED;
        case -1: qCDebug(lcEngine) << "Recv wrong message type" << reply_type(body); return RESULT_FAILED;
        default: break;
        }
        qCDebug(lcEngine) << "Chunk sucessfuly sended" << k;
    }
    emit bar_percentage(0);
    return RESULT_DONE;
}

// Asks once at position 0 to learn the total, then fetches pieces from the end of the file towards
// its start. With pieces of P bytes and a total of 2P + 10, the positions are P + 10, 10 and 0,
// the last piece being 10 bytes. out is complete only on RESULT_DONE; after a failure it can hold
// just the tail.
int usb_handler::download_file(const QByteArray &name, QByteArray &out)
{
    out.clear();
    const bool is_log = name.contains("LOG");
    // irq stops only log downloads and is used up here; stop_connection_req is left for main_loop.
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
    // One piece: RESULT_DONE with its reply's body, or why not (progress reset).
    auto fetch = [&](quint32 position, quint16 wanted, bool info, QByteArray *body) {
        QByteArray reply;
        const Exchange e = exchange(get_file_packet(name, position, wanted), download_piece_ms_.load(), &reply);
        int r = RESULT_DONE;
        if (e != Exchange::Reply) {
            r = no_reply(e);
        } else {
            *body = reply_body(reply);
            // The length test comes before the field reads below: a shorter body has no result or
            // size to check.
            if (reply_type(*body) != MSG_GET_FILE_REPLY || body->size() < kPieceDataAt) {
                qCDebug(lcEngine) << "Recv wrong message type" << reply_type(*body);
                r = RESULT_FAILED;
            }
        }
        if (r == RESULT_DONE) {
            switch (reply_u8(*body, kPieceResultAt)) {
            case GET_FILE_BUSY: qCDebug(lcEngine) << "GET_FILE_BUSY"; r = RESULT_REFUSED; break;
            case GET_FILE_OUT_OF_DATA: qCDebug(lcEngine) << "GET_FILE_OUT_OF_DATA"; r = RESULT_REFUSED; break;
            case GET_FILE_MEMORY_ERROR:
            case 4: qCDebug(lcEngine) << "GET_FILE_MEMORY_ERROR"; r = RESULT_REFUSED; break;
            default: break;
            }
        }
        // The size field must echo the request, the length field must account for
        // exactly what arrived, and a piece's bytes must all be there (the
        // information reply's bytes are not used).
        if (r == RESULT_DONE
            && (reply_u16(*body, kPieceSizeAt) != wanted || !reply_length_agrees(reply)
                || (!info && body->size() - kPieceDataAt != wanted))) {
            qCDebug(lcEngine) << "Wrong size received";
            r = RESULT_FAILED;
        }
        if (r != RESULT_DONE)
            emit bar_percentage(0);
        return r;
    };

    qCDebug(lcEngine) << "Send request" << 0;
    if (cancelled())
        return RESULT_CANCELLED;
    QByteArray body;
    // A whole piece is asked for before the size is known, so a short file cannot fill it; the
    // true argument exempts this reply from the data length check.
    int r = fetch(0, kDownloadPieceSize, true, &body);
    if (r != RESULT_DONE)
        return r;
    const quint32 total = reply_u32(body, kFileTotalAt);
    // Bounds the memory out can take and the number of requests before the loop starts.
    if (total > kMaxDownloadSize) {
        qCDebug(lcEngine) << "Wrong size received" << total;
        emit bar_percentage(0);
        return RESULT_FAILED;
    }
    // The first request counts as a piece in the progress. For 2P + 10 bytes done goes P, 2P, 2P +
    // 10 and stays there, held by qMin.
    quint32 done = qMin<quint32>(kDownloadPieceSize, total);
    quint32 remaining = total;
    // An empty file skips this division and the loop, and ends as RESULT_DONE with out empty.
    if (total > 0)
        emit bar_percentage(int(100.0 * done / total));
    qCDebug(lcEngine) << "Chunk sucessfuly received" << remaining;
    while (remaining > 0) {
        const quint16 piece = quint16(qMin<quint32>(kDownloadPieceSize, remaining));
        const quint32 position = remaining - piece;
        qCDebug(lcEngine) << "Send request" << remaining;
        if (cancelled())
            return RESULT_CANCELLED;
        r = fetch(position, piece, false, &body);
        if (r != RESULT_DONE)
            return r;
        const QByteArray bytes = body.mid(kPieceDataAt);
        out.prepend(bytes);
        // Listeners get the end of the log first and have to put each later piece in front.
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
