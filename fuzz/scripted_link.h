// A device link whose replies come from a script instead of a tracker, for
// driving the real engine in the fuzzer's own thread. It keeps the link's
// promises (a reply is a whole packet with a good CRC, or nothing) and never
// sleeps: a time-out is answered at once.
#pragma once

#include "device_link.h"

#include <QByteArray>
#include <QList>

#include <functional>

// The script: replies one after another, each
//   mode (1 byte), size (2 bytes, little-endian), that many bytes.
// Modes (the byte modulo 5):
//   0  the bytes as they came off the line
//   1  type and payload: the link puts the length in front and the CRC behind
//   2  a packet without its CRC: the link adds the CRC, the length stays as given
//   3  no answer within the time-out (the bytes are not used)
//   4  the line goes away while the engine waits
// A reply cut short by the end of the input keeps what is there.
enum class ReplyMode : quint8 { Raw = 0, Framed = 1, WithCrc = 2, Silence = 3, Gone = 4 };

QByteArray script_reply(ReplyMode mode, const QByteArray &bytes);

class ScriptedLink : public DeviceLink
{
public:
    // One request and what came back for it.
    struct Turn {
        QByteArray request;
        QByteArray reply;      // what readAll gave (empty: none, or a bad CRC)
        bool answered = false; // waitForReadyRead was true
    };

    // `script` is read as above; when it runs out the device is silent, or with
    // `end_gone` the line goes away at the next wait.
    ScriptedLink(const QByteArray &script, bool end_gone, QObject *parent = nullptr);

    // Answers the first requests itself before the script starts (an empty
    // answer: no reply); the responder is dropped once it returns a null array.
    void set_responder(std::function<QByteArray(const QByteArray &request)> responder)
    {
        responder_ = std::move(responder);
    }
    // What findDevice reports; the line opens only on CONNECT_OK.
    void set_find_result(EPexo_connect_to_dev_res r) { find_result_ = r; }

    EPexo_connect_to_dev_res findDevice(TDeviceToConnect target) override;
    bool isOpen() override { return open_; }
    uint64_t write(QByteArray &data, uint64_t size) override;
    bool waitForReadyRead(uint32_t msec) override;
    QByteArray readAll() override;
    void close(bool validate) override;
    // No relay behind this link: the server cannot be reached.
    bool updateServerParameters(TServerAddress addr) override;
    QList<TDeviceToConfigInfo> getServerDeviceList() override { return {}; }
    bool deviceListReceived() const override { return false; }

    const QList<Turn> &turns() const { return turns_; }
    bool script_done() const { return pos_ >= script_.size(); }

private:
    // The next scripted reply: false when the script is over.
    bool next_reply(ReplyMode *mode, QByteArray *bytes);

    QByteArray script_;
    int pos_ = 0;
    bool end_gone_;
    bool open_ = false;
    EPexo_connect_to_dev_res find_result_ = CONNECT_OK;
    std::function<QByteArray(const QByteArray &)> responder_;
    QByteArray pending_;
    QList<Turn> turns_;
};
