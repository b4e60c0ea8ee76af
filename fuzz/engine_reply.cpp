// The engine's handling of the tracker's replies: the connect sequence and a
// run of operations against replies taken from the input.
//
// Input: flags, interrupt, operation count, that many operation bytes, then
// the replies (see scripted_link.h).
//   flags      bit 0: the line goes away when the replies run out (else silence)
//              bits 1-3: what the device search finds (0-4 found, 5 not found,
//              6 busy, 7 error); bit 4: the target is a relay device
//   interrupt  0: none; else after (value & 0x7f) status texts the interface
//              cancels (irq), or with bit 7 asks to disconnect
//   operations low nibble the operation, high nibble its argument
#include "engine_harness.h"
#include "fuzz_check.h"

#include "device_requests.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    init_engine_fuzzing();
    return 0;
}

namespace {

using H = usb_handler;

EPexo_connect_to_dev_res find_result(int code)
{
    switch (code) {
    case 5: return CONNECT_NOT_FOUND;
    case 6: return CONNECT_BUSY;
    case 7: return CONNECT_ERROR;
    default: return CONNECT_OK;
    }
}

// A CAN co-processor image of a size the argument picks: empty, a few bytes,
// and sizes on either side of a whole chunk once the 24 bytes in front are in.
QByteArray can_firmware(int arg)
{
    static const int sizes[] = {0, 1, 461, 462, 463, 946, 947, 1200};
    QByteArray fw(sizes[arg % 8], '\0');
    for (int i = 0; i < fw.size(); ++i)
        fw[i] = char(i * 7 + arg);
    return fw;
}

void run_operation(EngineHarness &h, quint8 byte)
{
    H &e = h.engine();
    const int arg = byte >> 4;
    const int from = h.link().turns().size();
    switch (byte & 0x0F) {
    case 0:
        e.current_state_group = arg % 13;
        h.run(H::OP_STATE, [&] {
            e.on_start_update_state();
            e.on_regular_timer();
        });
        break;
    case 1:
        h.run(H::OP_IDENTITY, [&] { e.on_get_imei_command(); });
        break;
    case 2:
        h.check_settings_download(from, h.run(H::OP_SETTINGS_DOWNLOAD, [&] { e.on_download_settings(); }));
        break;
    case 3: {
        const QByteArray blob = h.data().build_settings_blob();
        h.check_settings_upload(from, h.run(H::OP_SETTINGS_UPLOAD, [&] { e.on_upload_settings(); }), blob);
        break;
    }
    case 4:
        h.run(H::OP_LEARNING, [&] {
            switch (arg % 4) {
            case 0: e.on_start_add_keys(); break;
            case 1: e.on_stop_add_keys(); break;
            case 2: e.on_start_add_temp(); break;
            default: e.on_stop_add_temp(); break;
            }
        });
        break;
    case 5: {
        const int first_piece = h.log_pieces.size();
        h.check_log_download(from, h.run(H::OP_LOG, [&] { e.on_download_log(); }), first_piece);
        break;
    }
    case 6:
        h.run(H::OP_COUNTER_RESET, [&] {
            switch (arg % 7) {
            case 0: e.on_reset_odo(); break;
            case 1: e.on_reset_tripcounter(); break;
            case 2: e.on_reset_motohours(); break;
            case 3: e.on_reset_traffic1(); break;
            case 4: e.on_reset_traffic2(); break;
            case 5: e.on_reset_traffic3(); break;
            default: e.on_reset_traffic4(); break;
            }
        });
        break;
    case 7:
        h.run(H::OP_COMMAND, [&] {
            switch (arg % 8) {
            case 0: e.on_reset_device(); break;
            case 1: e.on_clean_bb(); break;
            case 2: e.on_tofactory(); break;
            case 3: e.on_take_photo(); break;
            case 4: e.on_blinker_flash(); break;
            case 5: e.on_open_doors(); break;
            case 6: e.on_close_doors(); break;
            default: e.on_open_driverdoor(); break;
            }
        });
        break;
    case 8:
        // Only device types with a CAN co-processor are asked.
        if (h.data().caps().has_can)
            h.run(H::OP_CAN_INFO, [&] { e.download_can_info(); });
        break;
    case 9:
        h.run(H::OP_OUTPUT, [&] {
            if (arg < 4)
                e.on_set_digital_output(arg + 1);
            else if (arg < 8)
                e.on_reset_digital_output(arg - 3);
            else if (arg < 13)
                e.on_set_ext_digital_output(arg * 5 % 15 + 1);
            else
                e.on_reset_ext_digital_output(arg * 3 % 15 + 1);
        });
        break;
    case 10: {
        const QByteArray fw = can_firmware(arg);
        h.check_can_upload(from, h.run(H::OP_CAN_FIRMWARE, [&] { e.upload_can_fw_to_device(fw); }), fw);
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Input input(data, size);
    const QByteArray bytes = input.bytes();
    InputReader in(bytes);
    const quint8 flags = in.u8();
    const quint8 interrupt = in.u8();
    QByteArray ops;
    for (int n = in.u8() % 9; n > 0; --n)
        ops.append(char(in.u8()));

    EngineHarness h(in.rest(), flags & 1);
    h.link().set_find_result(find_result((flags >> 1) & 7));
    if (interrupt)
        h.interrupt_after(interrupt & 0x7F, interrupt & 0x80);
    TDeviceToConnect target;
    target.via_relay = (flags & 0x10) ? 1 : 0;

    h.connect(target);
    for (char op : ops) {
        h.settle();
        // A device lost on the way is connected again, as a user would.
        if (!h.engine().is_connected() && h.connect(target) != H::RESULT_DONE)
            continue;
        if (h.engine().is_connected())
            run_operation(h, quint8(op));
    }
    return 0;
}
