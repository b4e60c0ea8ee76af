/*
 * Words the device's refusal codes as translatable phrases, which file_refused() sets into a full
 * sentence for the user.
 */
#include "upload_refusal.h"

#include "usb_handler.h"

Message UploadRefusal::reason(int refusal)
{
    switch (refusal) {
    case usb_handler::REFUSED_SIGNATURE: return tr("its signature does not fit (damaged, or for another device)");
    case usb_handler::REFUSED_NAME: return tr("it takes no file of this kind");
    case usb_handler::REFUSED_SEQUENCE: return tr("the pieces arrived out of order; try to send it again");
    case usb_handler::REFUSED_RESULT: return tr("it reported an error");
    default: return Message();
    }
}

Message UploadRefusal::file_refused(int refusal)
{
    // An unknown code has an empty reason, which would otherwise leave the sentence ending in a
    // colon with nothing after it.
    if (refusal == usb_handler::REFUSED_RESULT || reason(refusal).isEmpty())
        return tr("The device refused the file.");
    return tr("The device refused the file: %1.").arg(reason(refusal));
}
