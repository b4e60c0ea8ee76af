/*
 * Drives the engine over a scripted link and then rebuilds, from the turns that link recorded,
 * what a finished operation must have sent and received. The engine's signals fill the lists here
 * while a dispatcher pass runs, and run() reads its result from them as soon as the pass returns.
 * The transfer checks take the index of the operation's first turn and compare the recorded
 * packets with the engine's outcome. They look only at transfers reported done, since any other
 * may have stopped at any point.
 */
#include "engine_harness.h"

#include "device_requests.h"
#include "fuzz_check.h"
#include "packet.h"
#include "settings_blob.h"
#include "settings_signature.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSet>

#include <cstdio>
#include <vector>

namespace {

// Field offsets of the file packets, from the start of the packet.
constexpr int kNameAt = 3;
// The same offset means different things by packet: 13 is the position in a download request, the
// chunk size in an upload chunk and the file's total size in a download reply.
constexpr int kPositionAt = 13;
constexpr int kWantedAt = 17;
constexpr int kChunkSizeAt = 13;
constexpr int kChunkNumberAt = 15;
constexpr int kChunkCountAt = 17;
constexpr int kChunkDataAt = 19;
constexpr int kTotalAt = 13;
constexpr int kPieceSizeAt = 17;
constexpr int kPieceResultAt = 19;
constexpr int kPieceDataAt = 20;
constexpr int kAckResultAt = 15;

// The whole zero-padded name field is compared, so a name that merely begins with `name` does not
// match. leftJustified() does not shorten, so `name` has to fit in kFileNameSize.
bool is_file_request(const QByteArray &request, quint8 type, const QByteArray &name)
{
    return packet_type(request) == type
        && request.mid(kNameAt, kFileNameSize) == name.leftJustified(kFileNameSize, '\0');
}

// A reply the tracker sent as a whole packet of `type` that the link passed on.
bool whole_reply(const QByteArray &reply, quint8 type)
{
    const FrameCheck check = check_frame(reply);
    return check.status == FrameStatus::Complete && check.total == reply.size() && packet_type(reply) == type;
}

// The range matches the REFUSED_* values; any other number, a negative one included, is not a
// refusal.
bool refusal(int result) { return result >= 1 && result <= 4; }

} // namespace

void init_engine_fuzzing()
{
    // QCoreApplication keeps references to argc and argv for its whole life, so they are static.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

EngineHarness::EngineHarness(const QByteArray &script, bool end_gone)
    : link_(new ScriptedLink(script, end_gone)), engine_(new usb_handler(&data_, link_))
{
    // Served by hand, pass by pass.
    engine_->stop_timer();
    // Without a receiver object these lambdas run directly inside the emitting call, so ops_ is
    // complete when main_loop() returns.
    QObject::connect(engine_, &usb_handler::operation_done, [this](int op, int r) { ops_ << qMakePair(op, r); });
    QObject::connect(engine_, &usb_handler::log_data, [this](const QByteArray &b) { log_pieces << b; });
    QObject::connect(engine_, &usb_handler::status_message, [this] { on_status(); });
}

EngineHarness::~EngineHarness()
{
    // Deleted in the body, while data_ and the lists the signal handlers write to still exist.
    delete engine_;  // and the link, its child
}

void EngineHarness::interrupt_after(int count, bool disconnect)
{
    interrupt_in_ = count;
    interrupt_disconnect_ = disconnect;
}

void EngineHarness::on_status()
{
    // Fires once. With a count of 2, two texts pass as the counter goes 2, 1, 0; the third
    // interrupts and leaves -1, which disarms it.
    if (interrupt_in_ < 0 || interrupt_in_-- > 0)
        return;
    if (interrupt_disconnect_) {
        engine_->stop_connection();
        stop_pending_ = true;
    } else {
        engine_->on_irq();
    }
}

int EngineHarness::connect(const TDeviceToConnect &target)
{
    return run(usb_handler::OP_CONNECT, [&] { engine_->start_connection(target); });
}

void EngineHarness::settle()
{
    if (stop_pending_) {
        // Cleared before the pass, because a status text during it can ask for another disconnect,
        // and clearing afterwards would lose that.
        stop_pending_ = false;
        engine_->main_loop();
    }
}

int EngineHarness::run(int op, const std::function<void()> &request)
{
    // Settling comes before the count is taken, so operations that end in the settling pass are
    // not credited to this request.
    settle();
    const int before = ops_.size();
    request();
    engine_->main_loop();
    // -100 is none of the engine's results, so an operation that never ended cannot look like one
    // that did.
    int result = -100, count = 0;
    for (int i = before; i < ops_.size(); ++i) {
        if (ops_[i].first == op) {
            result = ops_[i].second;
            ++count;
        }
    }
    // Set PEXO_FUZZ_TRACE to see what an input does.
    static const bool trace = qEnvironmentVariableIsSet("PEXO_FUZZ_TRACE");
    if (trace)
        std::fprintf(stderr, "operation %d: result %d (%d ended)\n", op, result, count);
    // Every operation ends, once, with a result the caller knows.
    FUZZ_CHECK(count == 1);
    FUZZ_CHECK(result == usb_handler::RESULT_DONE || result == usb_handler::RESULT_FAILED
               || result == usb_handler::RESULT_NO_ANSWER || result == usb_handler::RESULT_CANCELLED
               || result == usb_handler::RESULT_REFUSED);
    return result;
}

QByteArray EngineHarness::downloaded_file(int from, const QByteArray &name) const
{
    const QList<ScriptedLink::Turn> &turns = link_->turns();
    quint32 total = 0;
    bool informed = false;
    QByteArray file;
    std::vector<bool> covered;
    for (int i = from; i < turns.size(); ++i) {
        const ScriptedLink::Turn &t = turns[i];
        if (!is_file_request(t.request, MSG_GET_FILE, name))
            continue;
        const quint32 position = reply_u32(t.request, kPositionAt);
        const quint16 wanted = reply_u16(t.request, kWantedAt);
        FUZZ_CHECK(wanted > 0 && wanted <= kDownloadPieceSize);
        // Every request of a finished download was answered with a whole piece
        // of the size asked for and no refusal.
        FUZZ_CHECK(t.answered && whole_reply(t.reply, MSG_GET_FILE_REPLY));
        // Makes sure the fixed fields are there before they are read below.
        FUZZ_CHECK(t.reply.size() >= kPieceDataAt + kPacketCrcSize);
        FUZZ_CHECK(!refusal(reply_u8(t.reply, kPieceResultAt)));
        FUZZ_CHECK(reply_u16(t.reply, kPieceSizeAt) == wanted);
        if (!informed) {
            // The first request asks for the size.
            FUZZ_CHECK(position == 0 && wanted == kDownloadPieceSize);
            informed = true;
            // Only the announced size is used from this first reply; its data is not counted, so
            // the bytes at position 0 must come again in a later turn. A total of 0 needs no
            // further pieces.
            total = reply_u32(t.reply, kTotalAt);
            FUZZ_CHECK(total <= kMaxDownloadSize);
            file = QByteArray(int(total), '\0');
            covered.assign(total, false);
            continue;
        }
        const QByteArray bytes = t.reply.mid(kPieceDataAt, t.reply.size() - kPieceDataAt - kPacketCrcSize);
        FUZZ_CHECK(bytes.size() == wanted);
        // Added in 64 bits: in 32 bits, position 4294967295 plus 2 would wrap to 1 and pass.
        FUZZ_CHECK(quint64(position) + wanted <= total);
        for (int k = 0; k < wanted; ++k) {
            // Rejects overlaps, and the loop at the end rejects gaps. The order of the pieces is
            // left free, as a log is fetched from its end.
            FUZZ_CHECK(!covered[position + quint32(k)]);
            covered[position + quint32(k)] = true;
        }
        file.replace(int(position), wanted, bytes);
    }
    FUZZ_CHECK(informed);
    for (bool c : covered)
        FUZZ_CHECK(c);
    return file;
}

void EngineHarness::check_upload(int from, const QByteArray &name, const QByteArray &data) const
{
    const QList<ScriptedLink::Turn> &turns = link_->turns();
    // The announced count is one more than the chunks sent when the size is an exact multiple. Two
    // full chunks announce 3 and send 2, one byte more announces 3 and sends 3, and empty data
    // announces 1 and sends none.
    const int count = data.size() / kUploadChunkSize + 1;
    const int sent_chunks = data.size() % kUploadChunkSize == 0 ? count - 1 : count;
    QByteArray sent;
    int number = 0;
    for (int i = from; i < turns.size(); ++i) {
        const ScriptedLink::Turn &t = turns[i];
        if (!is_file_request(t.request, MSG_FILE_CHUNK, name))
            continue;
        ++number;
        // Numbers start at 1 and rise by one per request, so a chunk sent twice fails here.
        FUZZ_CHECK(reply_u16(t.request, kChunkNumberAt) == number);
        FUZZ_CHECK(reply_u16(t.request, kChunkCountAt) == count);
        const int size = reply_u16(t.request, kChunkSizeAt);
        FUZZ_CHECK(size == t.request.size() - kChunkDataAt - kPacketCrcSize);
        FUZZ_CHECK(size == (number < count ? kUploadChunkSize : data.size() % kUploadChunkSize));
        sent += t.request.mid(kChunkDataAt, size);
        // Each chunk of a finished upload was accepted in so many words.
        FUZZ_CHECK(t.answered && whole_reply(t.reply, MSG_FILE_CHUNK_ACK));
        // refusal() is false for a negative value, so that case needs its own check.
        FUZZ_CHECK(reply_u8(reply_body(t.reply), kAckResultAt) >= 0);
        FUZZ_CHECK(!refusal(reply_u8(t.reply, kAckResultAt)));
    }
    FUZZ_CHECK(number == sent_chunks);
    FUZZ_CHECK(sent == data);
}

void EngineHarness::check_settings_download(int from, int result)
{
    if (result != usb_handler::RESULT_DONE)
        return;
    const QByteArray file = downloaded_file(from, "BASE");
    // Taken after the download, so it already contains what the engine applied.
    const QByteArray image = data_.build_settings_blob();
    // Every record the image holds for this device type came in the file,
    // whole and of its size.
    QSet<QPair<quint16, quint16>> arrived;
    for_each_setting_record(file, nullptr, [&](quint16 id, quint16 sub, const QByteArray &value) {
        const TSettingSpan span = data_.find_setting(id, sub);
        // An unknown or wrongly sized record is passed over, not failed; it matters only if the
        // image holds that record and no good copy arrived.
        if (span.found() && span.size == value.size())
            arrived.insert(qMakePair(id, sub));
    });
    for_each_setting_record(image.mid(kSettingsHeaderSize), nullptr, [&](quint16 id, quint16 sub, const QByteArray &) {
        FUZZ_CHECK(arrived.contains(qMakePair(id, sub)));
    });
    // What the engine put into the image is what the file says: applying the
    // file once more changes nothing.
    data_.apply_setting_records(file);
    FUZZ_CHECK(data_.build_settings_blob() == image);
}

void EngineHarness::check_log_download(int from, int result, int first_piece)
{
    if (result != usb_handler::RESULT_DONE)
        return;
    const QByteArray file = downloaded_file(from, "LOG");
    // The pieces come from the end of the file towards its start.
    QByteArray shown;
    // Pieces emitted as A, B, C are joined as C, B, A. `first_piece` skips those of earlier
    // downloads.
    for (int i = first_piece; i < log_pieces.size(); ++i)
        shown.prepend(log_pieces[i]);
    FUZZ_CHECK(shown == file);
}

void EngineHarness::check_settings_upload(int from, int result, const QByteArray &blob) const
{
    if (result == usb_handler::RESULT_DONE)
        check_upload(from, "SETTINGS", blob);
}

void EngineHarness::check_can_upload(int from, int result, const QByteArray &firmware) const
{
    if (result != usb_handler::RESULT_DONE)
        return;
    // The signed image: signature, "CANPRO" header, the firmware unchanged.
    QByteArray image(16, '\0');
    // Six letters followed by ten zero bytes.
    image.replace(0, 6, "CANPRO");
    image += firmware;
    // The signature is computed over header and firmware together, before it is put in front of
    // them.
    image.prepend(settings_signature(image));
    check_upload(from, "CANPRO", image);
}
