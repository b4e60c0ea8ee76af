// The engine's file transfers against pieces and acknowledgements taken from
// the input: settings and log downloads, settings and CAN co-processor uploads.
// The connection itself is answered by the harness, so that every input byte
// goes to the transfers.
//
// Input: device type, flags, interrupt, transfer count, that many transfer
// bytes, then the replies (see scripted_link.h).
//   flags      bit 0: the line goes away when the replies run out (else silence)
//   interrupt  0: none; else after (value & 0x7f) status texts the interface
//              cancels (irq), or with bit 7 asks to disconnect
//   transfers  bits 0-1: "BASE" down, "LOG" down, "SETTINGS" up, "CANPRO" up;
//              bits 2-7: the CAN co-processor image size in steps of 61 bytes
#include "engine_harness.h"
#include "fuzz_check.h"

#include "device_requests.h"
#include "packet.h"
#include "param_dictionary.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    init_engine_fuzzing();
    return 0;
}

namespace {

using H = usb_handler;

// The tracker's side of the connection: the PIN accepted, then the device type.
class ConnectAnswers
{
public:
    explicit ConnectAnswers(quint8 type) : type_(type) {}

    QByteArray operator()(const QByteArray &request)
    {
        switch (step_++) {
        case 0:
            return build_packet(MSG_PIN, QByteArray(1, '\1'));
        case 1: {
            // The read of the type: transaction, result 1, the command, id, size, value.
            const QByteArray transaction = request.mid(3, 4);
            const int index = int(reply_u32(request, 3));
            const int size = index >= 0 && index < kParamCount ? param_table()[index].size : 1;
            QByteArray value(size, '\0');
            if (size > 0)
                value[0] = char(type_);
            QByteArray payload = transaction;
            payload.append('\1');
            payload.append(char(CMD_READ));
            payload.append(request.mid(9, 2));
            payload.append(char(size));
            payload.append(value);
            return build_packet(MSG_RESPONSE, payload);
        }
        default:
            return QByteArray();  // the script takes over
        }
    }

private:
    quint8 type_;
    int step_ = 0;
};

QByteArray can_firmware(int size)
{
    QByteArray fw(size, '\0');
    for (int i = 0; i < fw.size(); ++i)
        fw[i] = char(i * 13 + size);
    return fw;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Input input(data, size);
    const QByteArray bytes = input.bytes();
    InputReader in(bytes);
    const quint8 type = in.u8();
    const quint8 flags = in.u8();
    const quint8 interrupt = in.u8();
    QByteArray transfers;
    for (int n = in.u8() % 5; n > 0; --n)
        transfers.append(char(in.u8()));

    EngineHarness h(in.rest(), flags & 1);
    if (interrupt)
        h.interrupt_after(interrupt & 0x7F, interrupt & 0x80);
    H &e = h.engine();
    for (char t : transfers) {
        h.settle();
        if (!e.is_connected()) {
            h.link().set_responder(ConnectAnswers(type));
            if (h.connect(TDeviceToConnect()) != H::RESULT_DONE)
                continue;
            h.settle();
            if (!e.is_connected())
                continue;
        }
        const int from = h.link().turns().size();
        const quint8 b = quint8(t);
        switch (b & 3) {
        case 0:
            h.check_settings_download(from, h.run(H::OP_SETTINGS_DOWNLOAD, [&] { e.on_download_settings(); }));
            break;
        case 1: {
            const int first_piece = h.log_pieces.size();
            h.check_log_download(from, h.run(H::OP_LOG, [&] { e.on_download_log(); }), first_piece);
            break;
        }
        case 2: {
            const QByteArray blob = h.data().build_settings_blob();
            h.check_settings_upload(from, h.run(H::OP_SETTINGS_UPLOAD, [&] { e.on_upload_settings(); }), blob);
            break;
        }
        default: {
            const QByteArray fw = can_firmware((b >> 2) * 61);
            h.check_can_upload(from, h.run(H::OP_CAN_FIRMWARE, [&] { e.upload_can_fw_to_device(fw); }), fw);
            break;
        }
        }
    }
    return 0;
}
