#include "link/command_set.h"

#include <algorithm>
#include <cmath>

#include "common/decimal_digits.h"
#include "common/parse_unit_value.h"

QString EncodeScaled(double value, double scale, int width)
{
    double scaled = std::round(value * scale);
    if (!(scaled > 0)) // negative, zero or not a number
        scaled = 0;
    // Far beyond any rating; keeps the conversion to an integer defined.
    scaled = std::min(scaled, 1e15);
    return QStringLiteral("%1").arg(static_cast<qlonglong>(scaled), width, 10, QLatin1Char('0'));
}

QString VoltageDigits(double volts) { return EncodeScaled(volts, 100, 4); }
QString SingleCurrentDigits(double amps) { return EncodeScaled(amps, 1000, 4); }
QString MultiCurrentDigits(double amps) { return EncodeScaled(amps, 100, 3); }

QString PresetDigit(int preset) { return QString::number(preset); }
QString SoutParameter(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
QString SchaParameter(int rangeDigit) { return QString::number(rangeDigit); }
QString SabcParameter(int preset) { return PresetDigit(preset); }
QString GetsParameter(int preset) { return PresetDigit(preset); }

QString SingleVoltParameter(const QString& presetIndex, double volts) { return presetIndex + VoltageDigits(volts); }
QString SingleCurrParameter(const QString& presetIndex, double amps) { return presetIndex + SingleCurrentDigits(amps); }
QString SetdParameter(const QString& presetIndex, double volts, double amps)
{
    return presetIndex + VoltageDigits(volts) + SingleCurrentDigits(amps);
}
QString MultiVoltParameter(double volts) { return VoltageDigits(volts); }
QString MultiCurrParameter(double amps) { return MultiCurrentDigits(amps); }
QString SdltParameter(int transitIndex, int seconds) { return QString::number(transitIndex) + EncodeScaled(seconds, 1, 2); }
QString SswtParameter(int presetIndex, int seconds) { return QString::number(presetIndex) + EncodeScaled(seconds, 1, 3); }
QString SovpParameter(double volts) { return VoltageDigits(volts); }
QString SocpParameter(double amps) { return SingleCurrentDigits(amps); }

QString SequenceParameter(const QString& sequence)
{
    const QString s = sequence.trimmed().toUpper();
    if (s.size() != 3 || s[1] != QLatin1Char('-'))
        return QString();
    auto digit = [](QChar letter) -> int { return letter.unicode() - u'A'; };
    const int first = digit(s[0]);
    const int last = digit(s[2]);
    if (first < 0 || first > 2 || last < 0 || last > 2)
        return QString();
    return QString::number(first) + QString::number(last);
}

bool IsGoodGall(const QString& reply) { return reply.mid(57, 2) == QLatin1String("OK"); }
bool IsGoodGetd(const QString& reply) { return reply.mid(10, 2) == QLatin1String("OK"); }
bool IsGoodGets(const QString& reply) { return reply.size() == 12; }
bool IsGoodLimitRead(const QString& reply) { return reply.size() == 8; }
bool ContainsOk(const QString& reply) { return reply.contains(QLatin1String("OK")); }
bool IsThreeLong(const QString& reply) { return reply.size() == 3; }
bool IsNotEmpty(const QString& reply) { return !reply.isEmpty(); }

bool LimitReadNeedsResend(const QString& reply) { return !IsGoodLimitRead(reply); }
bool GetsNeedsResend(const QString& reply) { return !IsGoodGets(reply); }
bool SchaNeedsResend(const QString& reply) { return !IsThreeLong(reply); }

Rating RatingForRange(const QString& rangeDigit)
{
    Rating r;
    if (rangeDigit == QLatin1String("0"))
        r.codeText = QStringLiteral("160500 OK");
    else if (rangeDigit == QLatin1String("1"))
        r.codeText = QStringLiteral("270300 OK");
    else
        r.codeText = QStringLiteral("360220 OK");
    r.ratedV = ParseUnitValue(r.codeText.mid(0, 3)) / 10.0f;
    r.ratedC = ParseUnitValue(r.codeText.mid(3, 3)) / 100.0f;
    r.modelCode = r.codeText.mid(0, 2) + r.codeText.mid(3, 2);
    return r;
}

namespace {

// Whole text of at most `width` decimal digits, blanks around it ignored.
std::optional<int> DigitsValue(QStringView text, int width)
{
    return DecimalDigitsValue(text.trimmed(), width);
}

} // namespace

std::optional<int> FieldDigits(const QString& reply, int position, int length)
{
    if (position < 1 || length < 1)
        return std::nullopt;
    return DigitsValue(QStringView(reply).mid(position - 1, length), length);
}

float DecodeField(const QString& reply, int position, int length, float scale)
{
    return float(FieldDigits(reply, position, length).value_or(0)) / scale;
}

GallStatus DecodeGall(const QString& reply)
{
    GallStatus s;
    s.presetDigit = reply.mid(0, 1);
    if (s.presetDigit == QLatin1String("0") || s.presetDigit == QLatin1String("1") || s.presetDigit == QLatin1String("2"))
        s.presetInUse = s.presetDigit.toInt();
    s.rangeDigit = reply.mid(1, 1);
    s.upperVoltageLimit = DecodeField(reply, 3, 4, 100);
    s.upperCurrentLimit = DecodeField(reply, 7, 4, 1000);
    s.outputOn = reply.mid(10, 1) == QLatin1String("1");
    for (int i = 0; i < 3; ++i)
        s.dwellTimes[i] = FieldDigits(reply, 12 + 3 * i, 3).value_or(0);
    for (int i = 0; i < 6; ++i)
        s.transitTimes[i] = FieldDigits(reply, 21 + 2 * i, 2).value_or(0);
    for (int i = 0; i < 3; ++i) {
        s.presetVoltage[i] = DecodeField(reply, 33 + 8 * i, 4, 100);
        s.presetCurrent[i] = DecodeField(reply, 37 + 8 * i, 4, 1000);
    }
    return s;
}

GetdReading DecodeGetd(const QString& reply)
{
    GetdReading r;
    const std::optional<int> volts = FieldDigits(reply, 1, 4);
    const std::optional<int> amps = FieldDigits(reply, 5, 4);
    r.valid = volts && amps;
    if (r.valid) {
        r.volts = float(*volts) / 100;
        r.amps = float(*amps) / 1000;
    }
    const QString state = reply.mid(8, 1);
    r.constantVoltage = state == QLatin1String("0") || state == QLatin1String("2");
    return r;
}

PresetSetting DecodeGets(const QString& reply)
{
    PresetSetting p;
    p.volts = DecodeField(reply, 1, 4, 100);
    p.amps = DecodeField(reply, 5, 4, 1000);
    return p;
}

float DecodeLimitReply(const QString& reply, float scale)
{
    QString text = reply;
    text.remove(QLatin1String("OK"));
    return float(DigitsValue(text, 4).value_or(0)) / scale;
}

float DecodeGovp(const QString& reply) { return DecodeLimitReply(reply, 100); }
float DecodeGocp(const QString& reply) { return DecodeLimitReply(reply, 1000); }
