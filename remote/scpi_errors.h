#pragma once
#include <QList>
#include <QString>

// The standard error numbers of instrument command languages the command
// server reports, with their standard texts.
namespace ScpiError {
inline constexpr int None = 0;
inline constexpr int CommandError = -100;
inline constexpr int SyntaxError = -102;
inline constexpr int DataTypeError = -104;
inline constexpr int ParameterNotAllowed = -108;
inline constexpr int MissingParameter = -109;
inline constexpr int UndefinedHeader = -113;
inline constexpr int InvalidSuffix = -131;
inline constexpr int StringDataError = -150;
inline constexpr int ExecutionError = -200;
inline constexpr int CommandProtected = -203;
inline constexpr int SettingsConflict = -221;
inline constexpr int DataOutOfRange = -222;
inline constexpr int TooMuchData = -223;
inline constexpr int IllegalParameterValue = -224;
inline constexpr int HardwareError = -240;
inline constexpr int HardwareMissing = -241;
inline constexpr int QueueOverflow = -350;
} // namespace ScpiError

// The standard text of an error number ("Undefined header"); "No error" for
// 0 and "Error" for a number this program does not use.
QString ScpiErrorText(int code);

// One error: its number and an optional detail after the standard text.
struct ScpiFault {
    int code = ScpiError::None;
    QString detail;

    explicit operator bool() const { return code != ScpiError::None; }
    // As the queue reports it: -222,"Data out of range;clamped to 16.0"
    QString text() const;
};

// A client's error queue: oldest first, at most `capacity` entries; when it
// is full the newest entry becomes -350 "Queue overflow".
class ScpiErrorQueue {
public:
    static constexpr int kCapacity = 16;
    void push(const ScpiFault& fault);
    // The oldest error, removed; 0,"No error" when empty.
    ScpiFault pop();
    void clear() { faults_.clear(); }
    int size() const { return int(faults_.size()); }

private:
    QList<ScpiFault> faults_;
};
