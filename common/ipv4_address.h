#pragma once
#include <QString>
#include <optional>

// Strict IPv4 address text: exactly four parts separated by ".", each part
// one to three decimal digits with a value of 0..255. No sign, no blank
// inside, no leading zero ("010" is refused: other parsers read it as
// octal, so its meaning is not plain), no shortened forms ("192.168.1",
// "10") and no hexadecimal. Blanks around the whole text are ignored.
bool IsDottedIpv4(const QString& text);

// The address as a 32-bit number (first part in the top byte), or nothing
// when IsDottedIpv4 refuses the text.
std::optional<quint32> ParseDottedIpv4(const QString& text);
