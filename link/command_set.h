#pragma once
#include <QString>
#include <optional>

// The supply's command set: parameter builders and reply decoders.
//
// A command line is a four-letter mnemonic, its parameter and a carriage
// return. Numbers travel as non-negative decimal integers: the value times a
// scale, rounded, zero-padded to a minimum width; a value wider than the
// width is written in full. Replies with data are the data field, CR, "OK",
// CR; replies without data are "OK" + CR. Positions below are 1-based.

// ---- minimum reply lengths the exchange waits for ----
inline constexpr int GallMinLength = 54;
inline constexpr int GetdMinLength = 13;
inline constexpr int GetsMinLength = 10;
inline constexpr int LimitReadMinLength = 4; // "GOVP", "GOCP"
inline constexpr int NoDataMinLength = 3;    // every command without data

// ---- exchange timings per command (seconds) ----
// minLength and timeout go to the exchange; pause is the WaitSeconds call
// made just before it (0: none).
struct ExchangeTiming {
    int minLength;
    float timeout;
    float pause;
};
inline constexpr ExchangeTiming GallSingleTiming{GallMinLength, 0.3f, 0.1f};
inline constexpr float GallResendTimeout = 0.6f;        // both re-sends
inline constexpr float GallFirstResendPause = 0.1f;
inline constexpr float GallSecondResendPause = 0.2f;
inline constexpr ExchangeTiming GallMultiTiming{GallMinLength, 0.1f, 0.1f};
inline constexpr ExchangeTiming GetdPollTiming{GetdMinLength, 0.2f, 0.1f};
inline constexpr ExchangeTiming GetdProbeTiming{GetdMinLength, 0.2f, 0.0f};
inline constexpr ExchangeTiming GetdMultiTiming{GetdMinLength, 0.1f, 0.0f};
inline constexpr ExchangeTiming SoutTiming{NoDataMinLength, 0.2f, 0.1f};  // no pause from the step program
inline constexpr ExchangeTiming VoltSingleTiming{NoDataMinLength, 0.2f, 0.1f};
inline constexpr ExchangeTiming CurrSingleTiming{NoDataMinLength, 0.2f, 0.1f};
inline constexpr ExchangeTiming VoltMultiTiming{NoDataMinLength, 0.1f, 0.0f};
inline constexpr ExchangeTiming CurrMultiTiming{NoDataMinLength, 0.1f, 0.0f};
inline constexpr ExchangeTiming SetdTiming{NoDataMinLength, 0.2f, 0.05f};
inline constexpr ExchangeTiming SchaTiming{NoDataMinLength, 0.3f, 0.2f};
inline constexpr float SchaResendTimeout = 0.5f;
inline constexpr ExchangeTiming SabcTiming{NoDataMinLength, 0.1f, 0.1f}; // same pause before the re-send
inline constexpr ExchangeTiming GetsTiming{GetsMinLength, 0.2f, 0.05f};  // same pause before the re-send
inline constexpr ExchangeTiming SdltTiming{NoDataMinLength, 0.2f, 0.1f};
inline constexpr ExchangeTiming SswtTiming{NoDataMinLength, 0.2f, 0.1f};
inline constexpr ExchangeTiming RunpTiming{NoDataMinLength, 0.2f, 0.1f};
inline constexpr ExchangeTiming StopTiming{NoDataMinLength, 0.2f, 0.1f};
inline constexpr ExchangeTiming SovpTiming{NoDataMinLength, 0.2f, 0.1f};
inline constexpr ExchangeTiming SocpTiming{NoDataMinLength, 0.2f, 0.1f};
inline constexpr ExchangeTiming GovpTiming{LimitReadMinLength, 0.2f, 0.1f};
inline constexpr float GovpAfterZeroTimeout = 0.4f;     // asked again after a zero result
inline constexpr ExchangeTiming GocpTiming{LimitReadMinLength, 0.2f, 0.1f};
inline constexpr ExchangeTiming EndsSingleTiming{NoDataMinLength, 0.2f, 0.1f};
// The goodbye's wait ends on the supply's "OK": closing need not sit out the
// time-out after every supply that answered.
inline constexpr ExchangeTiming EndsMultiTiming{NoDataMinLength, 0.1f, 0.0f};

// ---- number encoding ----
// round(value * scale) zero-padded to `width` digits; negative values give 0.
QString EncodeScaled(double value, double scale, int width);
QString VoltageDigits(double volts);          // x100, 4 digits
QString SingleCurrentDigits(double amps);     // x1000, 4 digits
QString MultiCurrentDigits(double amps);      // x100, 3 digits

// ---- parameters ----
// Preset slot digit: A "0", B "1", C "2".
QString PresetDigit(int preset);
QString SoutParameter(bool on);                                          // "1" on, "0" off
QString SchaParameter(int rangeDigit);                                   // "0", "1", "2"
QString SabcParameter(int preset);                                       // slot digit to recall
QString GetsParameter(int preset);                                       // slot digit to read
QString SingleVoltParameter(const QString& presetIndex, double volts);   // "VOLT": slot + x100
QString SingleCurrParameter(const QString& presetIndex, double amps);    // "CURR": slot + x1000
QString SetdParameter(const QString& presetIndex, double volts, double amps);
QString MultiVoltParameter(double volts);                                // "VOLT" x100, 4
QString MultiCurrParameter(double amps);                                 // "CURR" x100, 3
QString SdltParameter(int transitIndex, int seconds);                    // index + 2 digits
QString SswtParameter(int presetIndex, int seconds);                     // index + 3 digits
QString SovpParameter(double volts);                                     // x100, 4; never signed
QString SocpParameter(double amps);                                      // x1000, 4; never signed
// "RUNP"/"STOP" from a sequence name "A-B" ... "C-B": digit of the first
// letter, then digit of the last letter ("C-A" -> "20"). Empty when the name
// is not of that form.
QString SequenceParameter(const QString& sequence);

// ---- good-reply tests ----
bool IsGoodGall(const QString& reply);     // characters 58-59 are "OK"
bool IsGoodGetd(const QString& reply);     // characters 11-12 are "OK"
bool IsGoodGets(const QString& reply);     // exactly 12 characters
bool IsGoodLimitRead(const QString& reply);// exactly 8 characters
bool ContainsOk(const QString& reply);
bool IsThreeLong(const QString& reply);
bool IsNotEmpty(const QString& reply);

// ---- when a reply is asked for again ----
bool LimitReadNeedsResend(const QString& reply); // "GOVP"/"GOCP": not exactly 8 characters
bool GetsNeedsResend(const QString& reply);      // "GETS": not exactly 12 characters
bool SchaNeedsResend(const QString& reply);      // "SCHA": not exactly 3 characters

// ---- the rating code of an output range ----
struct Rating {
    QString codeText;   // "160500 OK", "270300 OK", "360220 OK"
    float ratedV = 0;   // characters 1-3 / 10
    float ratedC = 0;   // characters 4-6 / 100
    QString modelCode;  // characters 1-2 and 4-5
};
// Range digit "0" 16 V / 5 A, "1" 27 V / 3 A, anything else 36 V / 2.2 A.
Rating RatingForRange(const QString& rangeDigit);

// ---- decoders ----
// Every numeric field of a reply is unsigned decimal digits within its
// width. Blanks and line ends around a field are ignored; a field that is
// anything else (a sign, a point, an exponent, "INF", a blank inside) or is
// missing decodes as 0, so no decoded value exceeds what its width holds.

// The field at 1-based `position` of up to `length` (1..9) characters as a
// whole number; nothing when it is missing or not only digits.
std::optional<int> FieldDigits(const QString& reply, int position, int length);
// FieldDigits divided by `scale`; 0 when there is no field value.
float DecodeField(const QString& reply, int position, int length, float scale);

struct GallStatus {
    QString presetDigit;          // character 1
    int presetInUse = -1;         // 0..2, -1 for another character
    QString rangeDigit;           // character 2
    float upperVoltageLimit = 0;  // 3-6 / 100
    float upperCurrentLimit = 0;  // 7-10 / 1000
    bool outputOn = false;        // character 11 is "1"
    int dwellTimes[3] = {};       // 12-14, 15-17, 18-20
    int transitTimes[6] = {};     // A-B, B-A, A-C, C-A, B-C, C-B
    float presetVoltage[3] = {};  // 33-36, 41-44, 49-52 / 100
    float presetCurrent[3] = {};  // 37-40, 45-48, 53-56 / 1000
};
// Decodes every field; test IsGoodGall first.
GallStatus DecodeGall(const QString& reply);

struct GetdReading {
    float volts = 0;              // 1-4 / 100
    float amps = 0;               // 5-8 / 1000
    bool constantVoltage = true;  // character 9 "0" or "2"
    // Both numeric fields are there and only digits. A reading counts only
    // when IsGoodGetd(reply) && valid; otherwise volts and amps are 0.
    bool valid = false;
};
GetdReading DecodeGetd(const QString& reply);

struct PresetSetting {
    float volts = 0;              // 1-4 / 100
    float amps = 0;               // 5-8 / 1000
};
PresetSetting DecodeGets(const QString& reply);

// "GOVP"/"GOCP": every "OK" removed and blanks trimmed, the rest is the
// limit times `scale` in at most 4 digits; anything else decodes as 0.
float DecodeLimitReply(const QString& reply, float scale);
float DecodeGovp(const QString& reply); // volts, x100
float DecodeGocp(const QString& reply); // amperes, x1000
