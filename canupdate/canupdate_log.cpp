/*
 * Defines the logging category whose lines are filtered as pexo.canupdate.
 */
#include "canupdate_log.h"

Q_LOGGING_CATEGORY(lcCanUpdate, "pexo.canupdate")
