// Why a device refused an upload, worded once for the window and pexo-tool:
// English as written, Russian from pexo-tool's catalogue (":/pexo-tool_ru.qm"),
// which the window reads too.
#pragma once

#include "message.h"

#include <QCoreApplication>

class UploadRefusal
{
#ifdef PEXO_LUPDATE  // never defined: lupdate alone reads it, for the context
    Q_DECLARE_TR_FUNCTIONS(UploadRefusal)
#endif
public:
    static Message tr(const char *source) { return Message::tr("UploadRefusal", source); }

    // The device's reason (usb_handler::REFUSED_*); empty for a value it never sends.
    static Message reason(int refusal);
    // "The device refused the file", with its reason when the device gave one
    // of its own (not merely that it reported an error).
    static Message file_refused(int refusal);
};
