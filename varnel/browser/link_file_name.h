#pragma once

#include <QString>

namespace varnel::browser {

// The file name a download of `url` gets when nothing names it: the link's last path segment, decoded
// and cleaned by the download rules, else "download_" and the current time in milliseconds.
QString linkFileName(const QString& url);

}  // namespace varnel::browser
