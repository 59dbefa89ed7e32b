#include "common/log_scales.h"

#include "common/number_format.h"
#include "common/parse_unit_value.h"

#include <cmath>
#include <limits>

namespace {

QString voltsText(double v) { return FormatNumber(v, QStringLiteral("0V")); }
QString ampsText(double v) { return FormatNumber(v, QStringLiteral("0.0A")); }
QString wattsText(double v) { return FormatNumber(v, QStringLiteral("0")) + QStringLiteral("W"); }
QString secondsText(double v) { return FormatNumber(v, QStringLiteral("0")) + QStringLiteral("S"); }

// A maximum/minimum pair: the combo being changed is corrected when the
// maximum would not lie above the minimum. `keepFormat` rewrites an
// acceptable text in the combo's format as well.
void correctPair(bool isMax, QString& own, const QString& other, QString (*format)(double), bool keepFormat)
{
    const float ownValue = ScaleValue(own);
    const float otherValue = ScaleValue(other);
    const float maxValue = isMax ? ownValue : otherValue;
    const float minValue = isMax ? otherValue : ownValue;
    if (maxValue <= minValue)
        own = format(isMax ? double(minValue) + 1.0 : double(maxValue) - 1.0);
    else if (keepFormat)
        own = format(ownValue);
}

// The window's left edge from T.Min and T.Len; the window is kept at least
// one second wide so its coordinate system never collapses.
qint32 leftEdge(const ScaleTexts& t, qint32 right)
{
    const qint32 left = RoundSeconds(double(ScaleValue(textOf(t, ScaleCombo::TMin)))
                                     + double(ScaleValue(textOf(t, ScaleCombo::TLen))));
    return left > right ? left : (right < std::numeric_limits<qint32>::max() ? right + 1 : right);
}

} // namespace

QString ScaleComboName(ScaleCombo which)
{
    static const char* const names[ScaleComboCount] = {"CmbVMax", "CmbVMin", "CmbCMax", "CmbCMin",
                                                       "CmbWMax", "CmbWMin", "CmbTMin", "CmbTLen"};
    return QString::fromLatin1(names[static_cast<int>(which)]);
}

QString ScaleComboCaption(ScaleCombo which)
{
    static const char* const captions[ScaleComboCount] = {"V.Max:", "V.Min:", "C.Max:", "C.Min:",
                                                          "W.Max:", "W.Min:", "T.Min:", "T.Len:"};
    return QString::fromLatin1(captions[static_cast<int>(which)]);
}

QStringList ScaleComboEntries(ScaleCombo which)
{
    QStringList list;
    switch (which) {
    case ScaleCombo::VMax:
        for (int v = 5; v <= 60; v += 5)
            list << QStringLiteral("%1V").arg(v);
        break;
    case ScaleCombo::VMin:
        for (int v = 0; v <= 55; v += 5)
            list << QStringLiteral("%1V").arg(v);
        break;
    case ScaleCombo::CMax:
        for (int a = 1; a <= 8; ++a)
            list << QStringLiteral("%1.0A").arg(a);
        break;
    case ScaleCombo::CMin:
        for (int a = 0; a <= 7; ++a)
            list << QStringLiteral("%1.0A").arg(a);
        break;
    case ScaleCombo::WMax:
        for (int w = 50; w <= 400; w += 50)
            list << QStringLiteral("%1W").arg(w);
        break;
    case ScaleCombo::WMin:
        for (int w = 0; w <= 350; w += 50)
            list << QStringLiteral("%1W").arg(w);
        break;
    case ScaleCombo::TMin:
        list << QStringLiteral("0S") << QStringLiteral("10S") << QStringLiteral("30S") << QStringLiteral("60S")
             << QStringLiteral("600S") << QStringLiteral("3600S") << QStringLiteral("36000S")
             << QStringLiteral("360000S");
        break;
    case ScaleCombo::TLen:
        list << QStringLiteral("10S") << QStringLiteral("30S") << QStringLiteral("60S") << QStringLiteral("120S")
             << QStringLiteral("720S") << QStringLiteral("3600S") << QStringLiteral("36000S")
             << QStringLiteral("108000S");
        break;
    }
    return list;
}

float ScaleValue(const QString& text)
{
    const float v = ParseUnitValue(text);
    return std::isfinite(v) ? v : 0.0f;
}

qint32 RoundSeconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    const double r = std::round(seconds);
    if (r >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (r <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(r);
}

void ApplyScaleClick(ScaleCombo which, ScaleTexts& t, LogScales& s)
{
    using C = ScaleCombo;
    switch (which) {
    case C::VMax:
        correctPair(true, textOf(t, C::VMax), textOf(t, C::VMin), voltsText, false);
        s.VMax = ScaleValue(textOf(t, C::VMax));
        break;
    case C::VMin:
        correctPair(false, textOf(t, C::VMin), textOf(t, C::VMax), voltsText, false);
        s.VMin = ScaleValue(textOf(t, C::VMin));
        break;
    case C::CMax:
        correctPair(true, textOf(t, C::CMax), textOf(t, C::CMin), ampsText, true);
        s.CMax = ScaleValue(textOf(t, C::CMax));
        break;
    case C::CMin:
        correctPair(false, textOf(t, C::CMin), textOf(t, C::CMax), ampsText, true);
        s.CMin = ScaleValue(textOf(t, C::CMin));
        break;
    case C::WMax:
        correctPair(true, textOf(t, C::WMax), textOf(t, C::WMin), wattsText, false);
        s.WMax = ScaleValue(textOf(t, C::WMax));
        break;
    case C::WMin:
        correctPair(false, textOf(t, C::WMin), textOf(t, C::WMax), wattsText, false);
        s.WMin = ScaleValue(textOf(t, C::WMin));
        break;
    case C::TLen: {
        QString& len = textOf(t, C::TLen);
        const float value = ScaleValue(len);
        if (value < 0.0f)
            len = secondsText(std::fabs(double(value)));
        if (ScaleValue(len) == 0.0f)
            len = QStringLiteral("1S");
        s.TLeft = leftEdge(t, s.TRight);
        break;
    }
    case C::TMin:
        s.TRight = RoundSeconds(ScaleValue(textOf(t, C::TMin)));
        s.TLeft = leftEdge(t, s.TRight);
        break;
    }
}

QString NormalizeScaleEntry(ScaleCombo which, const QString& text)
{
    using C = ScaleCombo;
    switch (which) {
    case C::VMax:
    case C::VMin:
        return voltsText(ScaleValue(text));
    case C::CMax:
    case C::CMin:
        return ampsText(ScaleValue(text));
    case C::WMax:
    case C::WMin:
        return wattsText(ScaleValue(text));
    case C::TMin:
    case C::TLen:
        break;
    }
    QString number = text.trimmed();
    double factor = 1.0;
    if (!number.isEmpty()) {
        const QChar unit = number.back().toUpper();
        if (unit == u'H' || unit == u'M' || unit == u'S') {
            factor = unit == u'H' ? 3600.0 : unit == u'M' ? 60.0 : 1.0;
            number.chop(1);
        }
    }
    double whole = std::trunc(double(ScaleValue(number)));
    if (which == C::TLen && whole == 0.0)
        whole = 1.0;
    return secondsText(whole * factor);
}

void ResetLogScales(bool identified, float ratedV, float ratedC, ScaleTexts& t, LogScales& s)
{
    using C = ScaleCombo;
    if (identified) {
        s.VMax = ratedV;
        s.CMax = ratedC;
        s.WMax = ratedV * ratedC;
    } else {
        s.VMax = 40.0f;
        s.CMax = 5.0f;
        s.WMax = 200.0f;
    }
    s.VMin = s.CMin = s.WMin = 0.0f;
    s.TLeft = 120;
    s.TRight = 0;
    const QString volts = QStringLiteral("0"), amps = QStringLiteral("0.0");
    textOf(t, C::VMax) = FormatNumber(s.VMax, volts) + QStringLiteral("V");
    textOf(t, C::VMin) = FormatNumber(s.VMin, volts) + QStringLiteral("V");
    textOf(t, C::CMax) = FormatNumber(s.CMax, amps) + QStringLiteral("A");
    textOf(t, C::CMin) = FormatNumber(s.CMin, amps) + QStringLiteral("A");
    textOf(t, C::WMax) = wattsText(s.WMax);
    textOf(t, C::WMin) = wattsText(s.WMin);
    textOf(t, C::TMin) = QString::number(s.TRight) + QStringLiteral("S");
    textOf(t, C::TLen) = QStringLiteral("120S");
}

LogScaleLabels LogScaleLabelTexts(const LogScales& s)
{
    LogScaleLabels l;
    const auto three = [](double low, double high, auto format) {
        return std::array<QString, 3>{format(low), format((low + high) / 2.0), format(high)};
    };
    l.PLabV = three(s.VMin, s.VMax, [](double v) { return FormatNumber(v, QStringLiteral("0.0V")); });
    l.PLabC = three(s.CMin, s.CMax, [](double v) { return FormatNumber(v, QStringLiteral("0.00A")); });
    l.PLabW = three(s.WMin, s.WMax, [](double v) { return FormatNumber(v, QStringLiteral("0.0")) + QStringLiteral("W"); });
    l.PLabT = three(s.TRight, s.TLeft, secondsText);
    return l;
}
