/*
 * Fetches a firmware image through a fixed chain of HTTP GET requests on one TCP connection. The
 * first reply is a key that is hashed with the login and password; the second request sends that
 * hash and yields a session identifier and a mode, which the later requests carry. A version
 * check, the firmware list and the image download follow. exchange() stops at the first failure
 * and returns its result code. The login data must be set before download_firmware(), which blocks
 * its thread until the end.
 */
#include "can_loader.h"

#include "canupdate_log.h"
#include "http_response_reader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTcpSocket>

#include <algorithm>

namespace {

// Indexed by result code minus one, so the order must follow ECan_upd_res: CAN_UPD_ID_ERROR is 3
// and takes the third text.
const char *const kResultTexts[] = {
    QT_TRANSLATE_NOOP("MainWindow", "Обновление ПО CAN-процессора загружено"),
    QT_TRANSLATE_NOOP("MainWindow", "Ошибка авторизации, неправильный логин или пароль"),
    QT_TRANSLATE_NOOP("MainWindow", "Ошибка ID CAN-процессора"),
    QT_TRANSLATE_NOOP("MainWindow", "Ошибка подключения к серверу CAN-LOG"),
    QT_TRANSLATE_NOOP("MainWindow", "Для данного процессора обновления отсутствуют"),
    QT_TRANSLATE_NOOP("MainWindow", "Ошибка памяти во время обновления"),
    QT_TRANSLATE_NOOP("MainWindow", "Обновление ПО CAN-процессора отменено"),
};

const char kEventLog[] = "Log";
const char kEventLogin[] = "Logowanie";
// The event names are already percent-encoded, because request() puts its argument into the
// request line unchanged.
const char kEventDate[] = "Sprawdzam%20dost%C4%99pne%20aktualizacje";
const char kEventList[] = "Pobranie%20typ%C3%B3w%20mo%C5%BCliwych%20aktualizacji";
const char kEventFile[] = "Pobranie%20pliku%20aktualizacji";

const int kMinImageSize = 2048;

QByteArray hex2(quint8 v)
{
    return QByteArray::number(v, 16).toUpper().rightJustified(2, '0');
}

// Dumps the structure byte by byte in memory order, so the layout of TCan_boot_inf is part of the
// protocol: a new field or padding changes what the server receives. Bytes 0x03 and 0x1A become
// "03%201A".
QByteArray c5_text(const TCan_boot_inf &info)
{
    const auto *bytes = reinterpret_cast<const quint8 *>(&info);
    QByteArray text;
    for (std::size_t i = 0; i < sizeof info; ++i) {
        if (i)
            text += "%20";
        text += hex2(bytes[i]);
    }
    return text;
}

// Wipes a secret before its memory is given back.
void wipe(QByteArray *secret)
{
    if (!secret->isEmpty())
        secret->fill('\0');
    secret->clear();
}

// The number after the session identifier, reduced to its low 8 bits; stops at
// the first non-digit.
quint8 parse_mode(const QByteArray &text)
{
    unsigned mode = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Masking at each digit gives the same low byte as masking at the end and keeps long
        // numbers from overflowing: "300" goes 3, 30, 44.
        mode = (mode * 10 + static_cast<unsigned>(c - '0')) & 0xFF;
    }
    return static_cast<quint8>(mode);
}

// Packs the two decimal digits of 0..99 into one byte: 25 becomes 0x25, which hex2() then writes
// as "25".
quint8 to_bcd(int ver)
{
    const unsigned v = static_cast<unsigned>(ver) & 0xFF;
    return static_cast<quint8>((((v / 10) << 4) | (v % 10)) & 0xFF);
}

} // namespace

const char *can_update_result_text(int code)
{
    if (code < CAN_UPD_OK || code > CAN_UPD_CANCELLED)
        return nullptr;
    return kResultTexts[code - 1];
}

QVector<TCan_fw_entry> parse_firmware_list(const QByteArray &body)
{
    QVector<TCan_fw_entry> entries;
    const QStringList lines = QString::fromLocal8Bit(body).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Only lines with an empty field between two semicolons count as firmware; headers and
        // blank lines drop out.
        if (!line.contains(QLatin1String(";;")))
            continue;
        const QStringList fields = line.split(QLatin1Char(';'));
        TCan_fw_entry e;
        // A missing or non-numeric field reads as 0. The line "3;26;5;;" gives hard 3, model 26,
        // ver 5 and the label "X3-26-5".
        e.hard = fields.value(0).toInt();
        e.model = fields.value(1).toInt();
        e.ver = fields.value(2).toInt();
        e.label = QStringLiteral("X%1-%2-%3").arg(e.hard).arg(e.model).arg(e.ver);
        qCDebug(lcCanUpdate).noquote() << "string:" << line;
        qCDebug(lcCanUpdate, "hard %d model %d ver %d", e.hard, e.model, e.ver);
        entries.append(e);
    }
    return entries;
}

Can_loader::Can_loader(const Can_service_config &config, QObject *parent)
    : QObject(parent), config_(config)
{
}

Can_loader::~Can_loader()
{
    wipe(&password_);
}

void Can_loader::set_login_data(const QString &login, const QString &password)
{
    login_.clear();
    login2_.clear();
    wipe(&password_);
    // The raw local 8-bit bytes are kept because the hash needs them; percent-encoding is applied
    // later, for the URL only.
    login_ = login.toLocal8Bit();
    login2_ = login_;
    password_ = password.toLocal8Bit();
}

void Can_loader::set_timeouts(int connect_write_ms, int read_ms)
{
    connect_write_ms_ = connect_write_ms;
    read_ms_ = read_ms;
}

// Expects a path that is already percent-encoded. An empty result means the request is too long,
// which exchange() reports as CAN_UPD_MEMORY_ERROR.
QByteArray Can_loader::request(const QByteArray &path_and_query) const
{
    QByteArray r;
    r.reserve(path_and_query.size() + 600);
    r += "GET /" + path_and_query + " HTTP/1.1\r\n";
    r += "Host: " + config_.host_name + "\r\n";
    r += "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:40.0) Gecko/20100101 Firefox/40.0\r\n";
    r += "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n";
    r += "Accept-Language: ru-RU,ru;q=0.8,en-US;q=0.5,en;q=0.3\r\n";
    // Asks for an uncompressed body, since the replies are used as received with no decoding step.
    r += "Accept-Encoding: identity\r\n";
    r += "Cookie: mailplan=" + config_.cookie_mailplan + "; PHPSESSID=" + config_.cookie_phpsessid + "\r\n";
    r += "Connection: keep-alive\r\n";
    r += "\r\n";
    // It has to fit the request buffer with its terminator.
    if (r.size() >= kBufferSize)
        return QByteArray();
    return r;
}

int Can_loader::download_firmware(const TCan_boot_inf &info, QByteArray *firmware, bool choose,
                                  const Firmware_chooser &chooser)
{
    // Allocated on the first download and kept for later ones on the same object.
    if (!buffer_)
        buffer_.reset(new char[kBufferSize]);
    return exchange(info, firmware, choose, chooser);
}

int Can_loader::exchange(const TCan_boot_inf &info, QByteArray *firmware, bool choose,
                         const Firmware_chooser &chooser)
{
    qCDebug(lcCanUpdate, "curr inf: X%03u-%02X-%02X (%02X.%02X.%02X)", info.hard, info.model,
            info.soft, info.fw_day, info.fw_month, info.fw_year);

    const QByteArray login = login_.toPercentEncoding();
    const QByteArray login2 = login2_.toPercentEncoding();
    const QByteArray c5 = c5_text(info);
    const QByteArray device_id = QByteArray::number(info.device_id_value());

    QByteArray text = request("authorization.php?login=" + login + "&c5=" + c5 + "&login2=" + login2
                              + "&event=" + kEventLog + "&device_id=" + device_id);
    if (text.isEmpty())
        return CAN_UPD_MEMORY_ERROR;

    auto step = [&](Can_loader_step st, quint64 bytes = 0) {
        if (observer_)
            observer_(st, bytes);
    };
    step(Can_loader_step::Connecting);
    QTcpSocket socket;
    // Drops the connection on every return path below. It is declared after the socket, so it is
    // destroyed while the socket still exists.
    struct Closer {
        QTcpSocket &s;
        ~Closer() { s.abort(); }
    } closer{socket};

    socket.connectToHost(config_.address, config_.port);
    if (!socket.waitForConnected(connect_write_ms_))
        return CAN_UPD_SERVER_ERROR;

    Http_response_reader reader(&socket, buffer_.get(), kBufferSize, read_ms_);
    auto send = [&](const QByteArray &t) {
        if (socket.write(t) != t.size())
            return false;
        // write() only queues the data, so this waits until the queue is empty. The timeout
        // applies to each wait, not to the whole request.
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(connect_write_ms_))
                return false;
        return true;
    };
    auto small_exchange = [&](const QByteArray &t, QByteArray *body) {
        return send(t) && reader.read_header() && reader.read_small_body(body);
    };

    QByteArray body;
    step(Can_loader_step::LoggingIn);
    if (!small_exchange(text, &body))
        return CAN_UPD_SERVER_ERROR;
    // A key is exactly 40 characters; a reply of another length is treated as a refused login.
    if (body.size() != 40)
        return CAN_UPD_AUTH_ERROR;
    qCDebug(lcCanUpdate, "got auth_key:%s", body.constData());
    // The order login, key, password is what gets hashed, with the login not percent-encoded. The
    // joined text contains the password, so it is wiped once the digest is made.
    QByteArray answer = login_ + body + password_;
    const QByteArray auth = QCryptographicHash::hash(answer, QCryptographicHash::Sha1).toHex();
    wipe(&answer);

    text = request("authorization.php?login=" + login + "&auth=" + auth + "&c5=" + c5 + "&login2="
                   + login2 + "&event=" + kEventLogin + "&device_id=" + device_id);
    if (text.isEmpty())
        return CAN_UPD_MEMORY_ERROR;
    if (!small_exchange(text, &body))
        return CAN_UPD_SERVER_ERROR;
    // A reply "abc;2" gives session "abc" and mode 2; without a semicolon there is no session to
    // go on with.
    const int semicolon = body.indexOf(';');
    if (semicolon < 0)
        return CAN_UPD_ID_ERROR;
    const QByteArray session = body.left(semicolon);
    const quint8 mode = parse_mode(body.mid(semicolon + 1));
    qCDebug(lcCanUpdate, "mode: %u", mode);

    step(Can_loader_step::CheckingVersions);
    text = request("getfirmwaredate.php?id=" + session + "&serial=" + device_id + "&c5=" + c5
                   + "&login=" + login + "&login2=" + login2 + "&event=" + kEventDate
                   + "&device_id=" + device_id);
    if (text.isEmpty())
        return CAN_UPD_MEMORY_ERROR;
    if (!small_exchange(text, &body))
        return CAN_UPD_SERVER_ERROR;
    // The content of this reply is only logged, but a failure to get it still ends the exchange.
    qCDebug(lcCanUpdate, "firmwaredate:\n%s", body.constData());

    step(Can_loader_step::ListingFirmware);
    // The hardware number goes out as at least three decimal digits and the model as two
    // hexadecimal ones: 3 and 26 become "003" and "1A".
    text = request("getuserdata.php?id=" + session + "&serial=" + device_id + "&hdw="
                   + QByteArray::number(info.hard).rightJustified(3, '0') + "&opt=" + hex2(info.model)
                   + "&c5=" + c5 + "&login2=" + login2 + "&event=" + kEventList + "&device_id="
                   + device_id);
    if (text.isEmpty())
        return CAN_UPD_MEMORY_ERROR;
    if (!small_exchange(text, &body))
        return CAN_UPD_SERVER_ERROR;
    qCDebug(lcCanUpdate, "avl_fw_list:\n%s", body.constData());
    const QVector<TCan_fw_entry> list = parse_firmware_list(body);
    QStringList labels;
    for (const TCan_fw_entry &e : list)
        labels << e.label;
    qCDebug(lcCanUpdate) << labels;
    if (list.isEmpty())
        return CAN_UPD_NO_UPDATES;

    // Without a choice the installed version byte is sent as it is. A chosen version comes from
    // the list as a decimal number and needs to_bcd() first.
    quint8 soft = info.soft;
    if (choose) {
        QString chosen;
        if (!chooser || !chooser(labels, &chosen))
            return CAN_UPD_CANCELLED;
        // The chooser hands back only a label, so the entry is looked up again; with equal labels
        // the first one wins, and an unknown label gives version 0.
        const auto match = std::find_if(list.begin(), list.end(),
                                        [&](const TCan_fw_entry &e) { return e.label == chosen; });
        soft = match == list.end() ? 0 : to_bcd(match->ver);
    }

    // The mode sent is the received one plus one, kept within a byte: 2 becomes 3 and 255 becomes
    // 0.
    text = request("getupgradefile.php?id=" + session + "&deviceid=" + device_id + "&soft="
                   + hex2(soft) + "&mode=" + QByteArray::number((mode + 1) & 0xFF) + "&c5=" + c5
                   + "&login2=" + login2 + "&event=" + kEventFile + "&device_id=" + device_id);
    if (text.isEmpty())
        return CAN_UPD_MEMORY_ERROR;
    quint64 received = 0;
    step(Can_loader_step::DownloadingImage);
    const auto on_chunk = [&](quint64 bytes) { step(Can_loader_step::DownloadingImage, bytes); };
    // The operands run in this order and stop at the first failure, so the body is read only after
    // its header.
    if (!send(text) || !reader.read_header() || !reader.read_body(firmware, &received, kMaxImageSize, on_chunk))
        return CAN_UPD_SERVER_ERROR;
    // A body this short is not accepted as an image even though the transfer succeeded. *firmware
    // is not cleared here, so callers must go by the result code.
    if (received < kMinImageSize) {
        qCDebug(lcCanUpdate, "file downloading err");
        return CAN_UPD_AUTH_ERROR;
    }
    qCDebug(lcCanUpdate, "file downloading success, file_size: %u bytes", static_cast<unsigned>(received));
    return CAN_UPD_OK;
}
