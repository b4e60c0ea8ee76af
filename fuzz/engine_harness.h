// The real engine on a scripted link, in the fuzzer's thread: operations are
// requested through the engine's public slots and served by calling its
// dispatcher pass directly. Shared by the engine's fuzz targets, with the
// checks that hold whatever the replies were.
#pragma once

#include "device_data.h"
#include "scripted_link.h"
#include "usb_handler.h"

#include <QByteArray>
#include <QList>

#include <functional>

// Reads header bytes off the front of the input; zeros past its end.
class InputReader
{
public:
    explicit InputReader(const QByteArray &bytes) : bytes_(bytes) {}
    quint8 u8() { return pos_ < bytes_.size() ? quint8(bytes_.at(pos_++)) : 0; }
    // The rest, without a copy (so that a read past its end is still caught).
    QByteArray rest() const
    {
        return pos_ < bytes_.size() ? QByteArray::fromRawData(bytes_.constData() + pos_, bytes_.size() - pos_)
                                    : QByteArray();
    }

private:
    const QByteArray &bytes_;
    int pos_ = 0;
};

// Qt needs an application object for the engine's timer and its logging;
// the engine's debug lines are switched off so that they do not set the pace.
void init_engine_fuzzing();

class EngineHarness
{
public:
    EngineHarness(const QByteArray &script, bool end_gone);
    ~EngineHarness();

    usb_handler &engine() { return *engine_; }
    ScriptedLink &link() { return *link_; }
    DeviceData &data() { return data_; }

    // After `count` more status texts, the interface asks the running operation
    // to stop: with irq (cancel) or a disconnect request.
    void interrupt_after(int count, bool disconnect);

    // Serves a disconnect asked for during the last operation, in a pass of its
    // own, as the dispatcher does before anything else.
    void settle();
    // Connects to `target`: the connect operation must end within the pass.
    int connect(const TDeviceToConnect &target);
    // Starts an operation through `request` and runs one dispatcher pass; the
    // operation must end in it, once, with one of the engine's results.
    int run(int op, const std::function<void()> &request);

    // The file the engine fetched in the turns since `from`, as the replies it
    // was given announced and carried it. Only for a download it reported done:
    // every piece must have arrived whole, with the right type, result and size,
    // and together the pieces cover the announced size exactly once.
    QByteArray downloaded_file(int from, const QByteArray &name) const;
    // For an upload reported done: the chunks sent since `from` carry `data`
    // exactly, in order, with the chunk count the size gives, and each was
    // acknowledged with an acceptance.
    void check_upload(int from, const QByteArray &name, const QByteArray &data) const;
    // The checks of a finished settings download, log download, settings
    // upload or CAN co-processor upload, by result.
    void check_settings_download(int from, int result);
    void check_log_download(int from, int result, int first_piece);
    void check_settings_upload(int from, int result, const QByteArray &blob) const;
    void check_can_upload(int from, int result, const QByteArray &firmware) const;

    QList<QByteArray> log_pieces;

private:
    void on_status();

    DeviceData data_;
    ScriptedLink *link_;
    usb_handler *engine_;
    QList<QPair<int, int>> ops_;
    int interrupt_in_ = -1;
    bool interrupt_disconnect_ = false;
    bool stop_pending_ = false;
};
