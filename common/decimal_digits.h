#pragma once
#include <QStringView>
#include <optional>

// The value of `text` when it is one to `maxDigits` (at most 9) ASCII decimal
// digits and nothing else: no sign, no blank, no point, no exponent.
std::optional<int> DecimalDigitsValue(QStringView text, int maxDigits);
