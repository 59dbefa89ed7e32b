#include "common/decimal_digits.h"

std::optional<int> DecimalDigitsValue(QStringView text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits || maxDigits > 9)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}
