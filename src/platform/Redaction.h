#pragma once
// Passwords never reach the screen or a log. Every text the program shows
// (status line, tooltip, title, message box) or logs (at any level, the
// engine's lines included) goes through redact(): the password in the user
// info of every address in it is taken out, the user name stays
// ("rtsp://kijker:Geheim123@cam/live" becomes "rtsp://kijker@cam/live").
// Addresses are found anywhere in the text: alone, in a sentence, quoted,
// percent-encoded (%3A for ':'), in any scheme (http, https, rtsp, rtmp, mms,
// mmsh, ...). Stored settings and the address fields keep what was typed.
#include <QString>

namespace Redaction {
QString redact(const QString &text);

// Routes every Qt log message through redact() before the handler that was
// in place (Qt's own, or one a test installed before). Once per process;
// calling it again changes nothing.
void installLogFilter();
} // namespace Redaction
