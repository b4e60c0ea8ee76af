/*
 * Defines the logging category that model code writes its messages to.
 */
#include "model_log.h"

Q_LOGGING_CATEGORY(lcModel, "pexo.model")
