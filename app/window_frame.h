// What a feature of the window may ask of the window as a whole: the parent of
// its dialogs, the result that stays, the transfer on the progress bar, the
// title, and the pages over settings that arrived. The window implements it;
// a feature never reaches the window, or another feature, otherwise.
#pragma once

#include "file_folders.h"

#include <QString>

#include <functional>

class QWidget;
class SettingsIndex;
struct TNormalised;

class WindowFrame
{
public:
    virtual ~WindowFrame() = default;

    virtual QWidget *dialog_parent() = 0;
    // The window speaks English (else Russian).
    virtual bool english() const = 0;

    // A result that stays until the next: in words now, or made in the
    // language of the moment.
    virtual void show_result(const QString &text) = 0;
    virtual void show_status(std::function<QString()> text) = 0;

    // A transfer the user started (usb_handler::OP_*): the bar names it
    // (`text` untranslated, in the window's context) and nothing else is
    // offered until it ends; a failure of it is said.
    virtual void begin_transfer(int operation, const char *text) = 0;
    virtual void end_transfer() = 0;
    virtual void transfer_done(int operation, int result) = 0;
    virtual void set_progress(int percent) = 0;
    virtual void refresh_title() = 0;

    // Settings arrived in the image: the pages show them, changes count from them.
    virtual void settings_arrived() = 0;
    // Arrived already (SettingsSession): the pages show them.
    virtual void show_arrival(const TNormalised &arrival) = 0;
    // The image as the pages show it is what changes count from.
    virtual void take_as_is() = 0;
    // The pages shown go; those of `device_type` are built over the image.
    virtual void discard_pages() = 0;
    virtual void assemble_pages(int device_type) = 0;
    virtual const SettingsIndex &settings_index() const = 0;

    // The tracker as the user knows it (the relay's entry, its IMEI).
    virtual QString device_name() const = 0;
    // A file name to save to, offered from the device (or `whose`, the IMEI of
    // the tracker it belongs to) and the date, in the folder of its `kind`;
    // the extension added when the name has none. Empty: cancelled.
    virtual QString ask_save_name(FileKind kind, const QString &filter, const QString &suffix,
                                  const QString *whose = nullptr) = 0;
};
