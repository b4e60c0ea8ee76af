// Can_loader: the client of the CAN-LOG update service. It logs in with the
// user's service login, asks which firmware exists for a CAN co-processor and
// downloads one image, speaking HTTP/1.1 over one blocking TCP connection in
// the caller's thread.
#pragma once

#include "can_boot_info.h"
#include "can_service_config.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

enum ECan_upd_res {
    CAN_UPD_OK = 1,
    CAN_UPD_AUTH_ERROR = 2,
    CAN_UPD_ID_ERROR = 3,
    CAN_UPD_SERVER_ERROR = 4,
    CAN_UPD_NO_UPDATES = 5,
    CAN_UPD_MEMORY_ERROR = 6,
    CAN_UPD_CANCELLED = 7,
};

// The text shown for a result code (untranslated, in the context "MainWindow"),
// or nullptr for a code outside 1..7.
const char *can_update_result_text(int code);

// One line of the service's firmware list.
struct TCan_fw_entry {
    int hard = 0;
    int model = 0;
    int ver = 0;
    QString label;  // "X<hard>-<model>-<ver>"
};

// The lines of a firmware list body that describe firmware.
QVector<TCan_fw_entry> parse_firmware_list(const QByteArray &body);

// The steps of the exchange, for a caller that shows where it is.
enum class Can_loader_step { Connecting, LoggingIn, CheckingVersions, ListingFirmware, DownloadingImage };
// Called in the exchange's thread: the step begun, and for the image the bytes
// received so far.
using Can_loader_observer = std::function<void(Can_loader_step step, quint64 bytes)>;

// The interactive firmware choice: given the labels, sets *chosen and returns
// true, or returns false when the user cancels.
using Firmware_chooser = std::function<bool(const QStringList &labels, QString *chosen)>;

class Can_loader : public QObject
{
public:
    static constexpr int kBufferSize = 1048576;
    // No image the tracker can take is bigger; a longer body is a faulty answer.
    static constexpr quint64 kMaxImageSize = 32u * 1024u * 1024u;

    explicit Can_loader(const Can_service_config &config = Can_service_config::defaults(),
                        QObject *parent = nullptr);
    ~Can_loader() override;

    void set_login_data(const QString &login, const QString &password);

    // Appends the image to *firmware and returns an ECan_upd_res. With `choose`,
    // `chooser` picks the firmware from the list (no chooser: cancelled);
    // otherwise the image for the installed version is requested.
    int download_firmware(const TCan_boot_inf &info, QByteArray *firmware, bool choose,
                          const Firmware_chooser &chooser = Firmware_chooser());

    // The waits of the exchange; the defaults are the service's (5 s, 3 s).
    void set_timeouts(int connect_write_ms, int read_ms);
    void set_observer(const Can_loader_observer &observer) { observer_ = observer; }

private:
    int exchange(const TCan_boot_inf &info, QByteArray *firmware, bool choose,
                 const Firmware_chooser &chooser);
    QByteArray request(const QByteArray &path_and_query) const;

    Can_service_config config_;
    QByteArray login_;
    QByteArray login2_;
    QByteArray password_;
    int connect_write_ms_ = 5000;
    int read_ms_ = 3000;
    Can_loader_observer observer_;
    std::unique_ptr<char[]> buffer_;
};
