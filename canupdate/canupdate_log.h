#pragma once

#include <QLoggingCategory>

// Debug lines of the update service exchange. Never carries the password, the
// login answer or the session identifier.
Q_DECLARE_LOGGING_CATEGORY(lcCanUpdate)
