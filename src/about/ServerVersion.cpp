/*
 * Decodes a text body by the character set its content type declares, and reads the comma-decimal
 * number at the start of such a text independently of any locale.
 */
#include "about/ServerVersion.h"

#include <QList>
#include <QStringDecoder>
#include <charconv>
#include <cmath>
#include <string>

namespace orlenta {

std::optional<double> parseServerVersion(const QString& text) {
    std::string number;
    for (const QChar ch : text) {
        if (ch == u',') {
            number += '.';
        } else if (ch >= u'0' && ch <= u'9') {
            number += static_cast<char>(ch.unicode());
        } else {
            break;
        }
    }
    double value = 0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value, std::chars_format::fixed);
    // The number must be used up whole: "1,03,2" becomes "1.03.2", from_chars stops after 1.03,
    // and stop != end refuses it.
    if (number.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString decodeText(const QByteArray& body, const QByteArray& contentType) {
    for (QByteArray parameter : contentType.split(';')) {
        parameter = parameter.trimmed();
        if (!parameter.toLower().startsWith("charset=")) continue;
        QByteArray charset = parameter.mid(8).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        // An unknown name gives an invalid decoder; the loop then tries any later charset
        // parameter before Latin-1 is used.
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) return decoder.decode(body);
    }
    return QString::fromLatin1(body);
}

}  // namespace orlenta
