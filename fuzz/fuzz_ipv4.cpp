// Remote addresses typed or stored: accepted exactly when the text is four
// dotted numbers 0..255 without leading zeros, and then the address reads
// back as the same text.
#include "common/ipv4_address.h"
#include "fuzz/fuzz_check.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = TypedText(data, size);
    static const QRegularExpression dotted(QStringLiteral(
        R"(\A(?:(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])\.){3}(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])\z)"));
    const QString trimmed = text.trimmed();
    const std::optional<quint32> address = ParseDottedIpv4(text);
    FUZZ_CHECK(IsDottedIpv4(text) == address.has_value());
    FUZZ_CHECK(address.has_value() == dotted.match(trimmed).hasMatch());
    if (address) {
        const quint32 a = *address;
        FUZZ_CHECK(QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255)
                   == trimmed);
    }
    return 0;
}
