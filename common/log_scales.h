#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

// Scales of the log chart: the values at the top and bottom edge of each
// curve and the ages (seconds) of the samples drawn at the left and right edge.
struct LogScales {
    float VMax = 40.0f, VMin = 0.0f;  // volts
    float CMax = 5.0f, CMin = 0.0f;   // amperes
    float WMax = 200.0f, WMin = 0.0f; // watts
    qint32 TLeft = 120;               // T.Min + T.Len
    qint32 TRight = 0;                // T.Min
};

// The eight scale combo boxes, in the order of their captions.
enum class ScaleCombo { VMax, VMin, CMax, CMin, WMax, WMin, TMin, TLen };
inline constexpr int ScaleComboCount = 8;

// objectName of a scale combo ("CmbVMax" ...) and its caption ("V.Max:" ...).
QString ScaleComboName(ScaleCombo which);
QString ScaleComboCaption(ScaleCombo which);
// The built-in list of a scale combo.
QStringList ScaleComboEntries(ScaleCombo which);

// The texts of the eight combos, indexed by ScaleCombo.
using ScaleTexts = std::array<QString, ScaleComboCount>;
inline QString& textOf(ScaleTexts& t, ScaleCombo which) { return t[static_cast<std::size_t>(which)]; }
inline const QString& textOf(const ScaleTexts& t, ScaleCombo which) { return t[static_cast<std::size_t>(which)]; }

// The value of a combo text; text that does not convert (or converts to an
// infinite or undefined number) counts as 0.
float ScaleValue(const QString& text);

// A list choice in a scale combo (the combo's Click): corrects the combo's
// text where its maximum would not lie above its minimum (or a time span is
// negative or 0), stores the value into the scales and returns nothing else;
// the labels follow from the scales (LogScaleLabelTexts).
void ApplyScaleClick(ScaleCombo which, ScaleTexts& texts, LogScales& scales);

// Enter in a scale combo or leaving it: the text rewritten from its value in
// the combo's format ("0V", "0.0A", "0" + "W"; for the time combos a number
// with an optional unit H, M or S turned into whole seconds + "S", a T.Len
// of 0 becoming 1). The Click runs after it.
QString NormalizeScaleEntry(ScaleCombo which, const QString& text);

// The reset after every identification: rated maxima when the supply was
// identified, 40 V / 5 A / 200 W otherwise; minima 0, time window 0 to 120 s.
// Rewrites the eight combo texts.
void ResetLogScales(bool identified, float ratedV, float ratedC, ScaleTexts& texts, LogScales& scales);

// The twelve scale labels, each group index 0 at the low end, 1 in the middle,
// 2 at the high end (for time: 0 right end, 2 left end).
struct LogScaleLabels {
    std::array<QString, 3> PLabV, PLabC, PLabW, PLabT;
};
LogScaleLabels LogScaleLabelTexts(const LogScales& scales);

// A time in seconds as a whole 32-bit number of seconds, rounded, with values
// beyond the 32-bit range held at its ends.
qint32 RoundSeconds(double seconds);
