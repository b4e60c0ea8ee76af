// The device engine: lives in its own worker thread, owns the device link and
// carries out every exchange with the tracker. The interface records requests
// through the slots (most of them run in the interface thread and only set a
// flag); a dispatcher pass in the worker thread serves them in a fixed order.
#pragma once

#include "can_boot_info.h"
#include "configurator_handler_port.h"
#include "device_link.h"
#include "relay_messages.h"
#include "request_table.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class DeviceData;
class QTimer;
class QTranslator;

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

// The property of a widget that asks something of the device: the window
// enables such widgets only while a device is connected.
constexpr char kNeedsDeviceProperty[] = "pexo_needs_device";

class usb_handler : public QObject
{
    Q_OBJECT

    // Each row of the request table: 0 none; 1 a flag set; the number pending
    // (outputs); or one bit per number pending (servers' traffic).
    std::atomic<quint8> requests_[kRequestCount] = {};

public:
    // The engine's results: done, the device answered but a check failed, no
    // answer within the time-out (or the line is gone), cancelled; and ours: the
    // device refused in so many words (an error result in a chunk
    // acknowledgement or a file reply).
    enum Result : qint8 {
        RESULT_DONE = 1, RESULT_FAILED = 0, RESULT_NO_ANSWER = -1, RESULT_CANCELLED = 2, RESULT_REFUSED = 3,
    };
    // What operation_done reports on; one per dispatcher step kind.
    enum Operation : int {
        OP_CONNECT, OP_STATE, OP_IDENTITY, OP_SETTINGS_DOWNLOAD, OP_SETTINGS_UPLOAD, OP_LEARNING,
        OP_FIRMWARE, OP_LOG, OP_COUNTER_RESET, OP_COMMAND, OP_CAN_FIRMWARE, OP_CAN_INFO, OP_OUTPUT,
        OP_DEVICE_LIST,  // the relay's device list (after device_list, when one is emitted)
        OP_SETTINGS_READ_COPY,  // the device's settings read aside (after settings_copy, when one is emitted)
    };
    Q_ENUM(Operation)
    // What a status text is: the result of something asked for, which stays on
    // the status bar; the routine of polling, which passes; or a result after
    // which the device starts over, which stays when the connection ends.
    enum StatusKind : int { STATUS_RESULT = 0, STATUS_ROUTINE = 1, STATUS_CLOSING = 2 };
    // Why the device refused a file chunk: its acknowledgement's result.
    enum Refusal : int { REFUSED_RESULT = 1, REFUSED_SIGNATURE = 2, REFUSED_NAME = 3, REFUSED_SEQUENCE = 4 };

    // With the real link (USB or relay).
    explicit usb_handler(DeviceData *data, QObject *parent = nullptr);
    // With another link, which the engine takes as its child: it moves to the
    // worker thread with the engine and goes with it.
    usb_handler(DeviceData *data, DeviceLink *link, QObject *parent = nullptr);
    ~usb_handler() override;

    // Status texts are translated with this catalogue while current_language is 1.
    // It is only read, never changed, once the engine runs: no lock needed.
    void set_translator(const QTranslator *translator) { translator_ = translator; }
    // The exchanges with the device so far and their bytes, both ways; any thread.
    struct Traffic {
        quint64 exchanges = 0;
        quint64 bytes = 0;
    };
    Traffic traffic() const { return Traffic{exchanges_.load(), exchange_bytes_.load()}; }
    // How long the device is given to answer. Tests that wait for a silent
    // device shorten them; any thread, read at the start of each exchange.
    static constexpr int kReplyMs = 10000;          // a request's response, the PIN's too
    static constexpr int kUploadAckMs = 10000;      // a file chunk's acknowledgement
    static constexpr int kDownloadPieceMs = 15000;  // a piece of a fetched file
    struct Deadlines {
        int reply_ms = kReplyMs;
        int upload_ack_ms = kUploadAckMs;
        int download_piece_ms = kDownloadPieceMs;
    };
    void set_deadlines(const Deadlines &d)
    {
        reply_ms_ = d.reply_ms;
        upload_ack_ms_ = d.upload_ack_ms;
        download_piece_ms_ = d.download_piece_ms;
    }
    // Stops and discards the dispatcher timer; call from the thread that created the
    // engine (the timer lives there) before stopping the worker.
    void stop_timer();

    // Written directly by the interface thread.
    std::atomic<bool> irq{false};
    std::atomic<quint8> &can_info_req = requests_[int(ERequest::CanInfo)];
    std::atomic<quint8> &get_imei_req = requests_[int(ERequest::Identity)];
    std::atomic<quint8> current_language{0};
    std::atomic<qint32> current_state_group{0};

    bool is_connected() const { return connected; }
    // The latest connect through the relay, or the latest relay address and
    // device list, found no relay server: its connection could not be made,
    // or went before the server answered. Set before that operation's
    // operation_done; any thread.
    bool relay_unreachable() const { return relay_unreachable_; }
    // Ours, read-only: the requests waiting for the dispatcher, in its order,
    // as request_text() names them ("reset_odo", "set_output 2", ...), and "irq"
    // when set.
    QStringList pending_requests() const;
    // Records a request of the table, with its number where it takes one (1 to
    // the row's numbers; any other records nothing); any thread. The named
    // slots below come here.
    void request(ERequest id, int number = 0);
    // Ours, for the dispatcher barriers: `reached` is called in the worker once
    // the pass under way is over, after one whole pass of its own when `pass`
    // is set (or when the engine goes). Any thread; handed over under a lock,
    // so that the sanitizers see what the barrier orders.
    void post_barrier(std::function<void()> reached, bool pass);
    // The real link, to point its USB search at a port; null when the engine was
    // given another link.
    CConfiguratorHandlerPort *link() const { return real_port; }

signals:
    void device_connected();
    void device_disconnected(bool lost);
    void status_message(QString message, int kind);
    void bar_percentage(int percent);
    void pin_request();
    void state_updated();
    void settings_updated();
    void log_data(QByteArray data);
    void device_list(QList<TDeviceToConfigInfo> list);
    void can_bootinfo(TCan_boot_inf bootinf);
    void can_info(TCan_boot_inf bootinf);
    void can_upd_fail();
    void device_type_received();
    // Ours: every operation ends with its result (RESULT_*), so that callers
    // without a window (the command-line tool, tests) know when it is over.
    void operation_done(int operation, int result);
    // Ours: a state group read ended; `received` holds the ids whose values
    // arrived and passed every check, in the order read (before operation_done).
    void group_read_done(int group, QList<quint16> received);
    // Ours: the device's settings records as read aside (no tag, no header); the
    // settings image is left as it was.
    void settings_copy(QByteArray records);
    // Ours: the device's settings records as a download brought them (no tag,
    // no header; before settings_updated): what the device holds, whatever of
    // them the image keeps.
    void settings_downloaded(QByteArray records);
    // Ours: the device refused an upload (before operation_done): `reason` is
    // its acknowledgement's result, one of REFUSED_*.
    void upload_refused(int operation, int reason);

public slots:
    void main_loop();
    void start_connection(TDeviceToConnect _dev);
    void stop_connection();
    void update_server_param(TServerAddress addr);
    void on_start_add_keys();
    void on_stop_add_keys();
    void on_start_add_temp();
    void on_stop_add_temp();
    void on_start_update_state();
    void on_stop_update_state();
    void on_regular_timer();
    void on_current_state_tab_changed(int index);
    // `only`: the identity read asks for these values alone (none: the whole
    // group), for a caller that records only some of them (a fleet job's row).
    void on_get_imei_command(const QList<quint16> &only = QList<quint16>());
    void on_download_settings();
    void on_upload_settings();
    // Ours: reads the device's settings without writing them into the image, for
    // a backup before an upload and the read-back after it.
    void on_read_settings_copy();
    void on_download_log();
    void on_reset_odo();
    void on_reset_tripcounter();
    void on_reset_motohours();
    void on_reset_traffic1();
    void on_reset_traffic2();
    void on_reset_traffic3();
    void on_reset_traffic4();
    void on_set_digital_output_1();
    void on_set_digital_output_2();
    void on_reset_digital_output_1();
    void on_reset_digital_output_2();
    // Digital output n within the table's range (1..4): the tool and the pages
    // of four-output types.
    void on_set_digital_output(int n);
    void on_reset_digital_output(int n);
    void on_set_ext_digital_output_1();
    void on_set_ext_digital_output_2();
    void on_set_ext_digital_output_3();
    void on_set_ext_digital_output_4();
    void on_set_ext_digital_output_5();
    void on_set_ext_digital_output_6();
    void on_set_ext_digital_output_7();
    void on_set_ext_digital_output_8();
    void on_set_ext_digital_output_9();
    void on_set_ext_digital_output_10();
    void on_set_ext_digital_output_11();
    void on_set_ext_digital_output_12();
    void on_set_ext_digital_output_13();
    void on_set_ext_digital_output_14();
    void on_set_ext_digital_output_15();
    void on_reset_ext_digital_output_1();
    void on_reset_ext_digital_output_2();
    void on_reset_ext_digital_output_3();
    void on_reset_ext_digital_output_4();
    void on_reset_ext_digital_output_5();
    void on_reset_ext_digital_output_6();
    void on_reset_ext_digital_output_7();
    void on_reset_ext_digital_output_8();
    void on_reset_ext_digital_output_9();
    void on_reset_ext_digital_output_10();
    void on_reset_ext_digital_output_11();
    void on_reset_ext_digital_output_12();
    void on_reset_ext_digital_output_13();
    void on_reset_ext_digital_output_14();
    void on_reset_ext_digital_output_15();
    void on_set_ext_digital_output(int n);
    void on_reset_ext_digital_output(int n);
    void on_reset_device();
    void on_tofactory();
    void on_clean_bb();
    void on_take_photo();
    void on_blinker_flash();
    void on_open_doors();
    void on_close_doors();
    void on_open_driverdoor();
    void on_irq();
    void reset_irq();
    void update_firmware(QString selected_filename);
    // Thread-safe and effective at once: connect it directly, so that a new PIN is
    // in place before the connect request that follows it.
    void on_device_pin(QString pin);
    void on_update_can();
    void on_device_lost();
    void upload_can_fw_to_device(QByteArray filedata);
    void download_can_info();
    void set_current_language(uint8_t lang);
    // Ours: in the worker thread, ends the connection, schedules the engine's
    // deletion and ends the thread's event loop (the orderly stop at exit).
    void shut_down();

private slots:
    void serve_barriers();

private:
    // Exchanges. A reply, nothing within the time-out, or a line that is gone
    // (the request could not be written, or the link closed while waiting).
    enum class Exchange { Reply, NoAnswer, LineGone };
    struct TGroupRead {
        int asked = 0;             // parameters requested
        QList<quint16> received;   // ids whose values arrived and passed the checks
        bool cancelled = false;    // stopped by irq
        bool lost = false;         // no answer: the device is lost
    };
    TGroupRead read_state_group(int group, const QList<quint16> &only = QList<quint16>());
    // A group read as an operation result: every value in, a check failed, lost, cancelled.
    int group_result(const TGroupRead &read) const;
    qint8 read_setting(quint16 id, quint16 sub, quint16 transaction);
    qint8 send_setting(quint16 id, quint16 sub, quint16 transaction);
    qint8 send_command(quint8 command, const quint8 *args, quint8 count);
    int send_pin(const QString &pin);
    // RESULT_DONE, RESULT_NO_ANSWER, or RESULT_FAILED for a refused PIN.
    int authorise();
    // One request, one reply (the raw bytes, CRC included).
    Exchange exchange(const QByteArray &packet, int timeout_ms, QByteArray *reply, bool write_unconditionally = false);
    // The result of an exchange that brought no reply; a line that is gone
    // loses the device at once.
    qint8 no_reply(Exchange e);
    // Shows why a file cannot be uploaded when its size does not fit the chunk count.
    bool refuse_oversized(qint64 size);

    // File transfers.
    // RESULT_REFUSED: the device refused a chunk, for the reason in *refusal.
    int upload_file(const QByteArray &name, const QByteArray &data, int *refusal = nullptr);
    int download_file(const QByteArray &name, QByteArray &out);

    // Operations, one per dispatcher step; `r` is the step's row of the table.
    void serve(const TRequest &r);
    void serve_one(const TRequest &r, int number);
    bool gate_open(const TRequest &r) const;
    void connect_sequence();
    void poll_state(const TRequest &r);
    void download_settings(const TRequest &r);
    void upload_settings(const TRequest &r);
    void read_settings_copy(const TRequest &r);
    // "BASE" downloaded and checked to hold every record the device type needs.
    int download_setting_records(QByteArray &records);
    void set_learning(quint16 mode_id, bool on, quint16 list_id, int count);
    void upload_firmware(const TRequest &r);
    void download_log(const TRequest &r);
    void reset_counters(const TRequest &r, int number);
    void run_command(const TRequest &r);
    void upload_can_firmware(const TRequest &r);
    void read_can_info(const TRequest &r);
    void switch_output(const TRequest &r, int number);
    void read_identity();

    // Ending a connection.
    void device_lost();
    void close_connection();
    // Every request made for a device is forgotten: one made for a connection
    // that ended never reaches the next device connected.
    void drop_device_requests();

    // A null source shows nothing.
    void status(const char *source, StatusKind kind = STATUS_RESULT);
    void status_text(const QString &text, StatusKind kind = STATUS_RESULT);
    QString tr_text(const char *source) const;
    QString param_name(quint16 id) const;
    bool via_relay() const;

    DeviceData *data_;
    const QTranslator *translator_ = nullptr;

    std::atomic<bool> connected{false};
    std::atomic<bool> update_state{false};
    std::atomic<bool> start_connection_req{false};
    std::atomic<bool> stop_connection_req{false};

    // Written by queued or direct slots, read by the worker: guarded.
    mutable std::mutex request_mutex_;
    QList<quint16> identity_ids_;  // under request_mutex_
    struct Barrier {
        bool pass;
        std::function<void()> reached;
    };
    std::vector<Barrier> barriers_;  // under request_mutex_
    QString fw_file_name;
    QString pin;
    QByteArray can_fw_data;
    TDeviceToConnect device_to_connect;

    DeviceLink *port = nullptr;
    CConfiguratorHandlerPort *real_port = nullptr;
    // Asks for a dispatcher pass; from any thread.
    void wake();
    // Stopped from the interface thread, checked again when the engine goes in
    // its own: ordered by the queued shut_down between them, which the
    // checker cannot see through Qt's event queue.
    std::atomic<QTimer *> loop_timer{nullptr};
    // One queued pass at a time: timer ticks during a long operation do not pile up.
    std::atomic<bool> pass_queued_{false};
    std::atomic<bool> stopped_{false};  // stop_timer() was called
    std::atomic<quint64> exchanges_{0};
    std::atomic<quint64> exchange_bytes_{0};
    std::atomic<int> reply_ms_{kReplyMs};
    std::atomic<int> upload_ack_ms_{kUploadAckMs};
    std::atomic<int> download_piece_ms_{kDownloadPieceMs};
    std::atomic<bool> relay_unreachable_{false};
    // A dispatcher pass this often even without a request.
    static constexpr int kSafetyPassMs = 250;
};
