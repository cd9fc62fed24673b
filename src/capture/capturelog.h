#pragma once

#include <QLoggingCategory>

// What the add button and the site-icon download found and how long each step took. Off unless
// asked for: QT_LOGGING_RULES="yendra.capture.info=true" writes one line per probe and per download
// to standard error (the end-to-end tests read them).
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
