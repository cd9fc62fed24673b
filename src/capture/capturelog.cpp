#include "capture/capturelog.h"

Q_LOGGING_CATEGORY(lcCapture, "yendra.capture", QtWarningMsg)
