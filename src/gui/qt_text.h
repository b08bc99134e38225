// Text crossing between the program's byte strings and Qt's strings.
//
// The program keeps its texts as bytes in the host's single-byte (or, on
// this host, UTF-8) code page, the same bytes the file system sees. Qt
// holds UTF-16; the local 8-bit codec of the host turns one into the
// other, so a path typed in a field reaches the file system unchanged.
// Message texts separate lines with a carriage return, as the program's
// messages were written for; Qt's labels break lines at a line feed.
#pragma once

#include <QString>
#include <string>

namespace tavzip {

inline QString ToQString(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string ToStdString(const QString& s) {
    const QByteArray bytes = s.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A message text for a Qt label: every CR LF pair, and every lone CR,
// becomes one line feed, so "A\r\rB" shows an empty line between A and B.
inline QString MessageText(const std::string& s) {
    QString text = ToQString(s);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace tavzip
