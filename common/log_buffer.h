#pragma once
#include <QString>
#include <array>

// Samples of a data log. A log has a fixed capacity; index 0 is the newest
// sample and sample i was taken i intervals before it. There is no fill
// count: the end of the data is marked inside the samples.
inline constexpr int LogCapacity = 1801;
// Voltage (and current) of the sample that ends the data.
inline constexpr float LogEndMarker = -2.0f;
// Voltage (and current) of a tick that had no valid reading.
inline constexpr float LogNoReading = -1.0f;

struct LogSample {
    float voltage = LogEndMarker; // volts
    float current = LogEndMarker; // amperes

    // Power is never stored; every reader computes it.
    float power() const { return voltage * current; }
    // Readers stop at the first sample whose voltage is exactly the end marker.
    bool isEnd() const { return voltage == LogEndMarker; }
    // Lines are drawn only between samples with a real reading.
    bool hasReading() const { return voltage >= 0.0f; }
};


// A fixed-capacity log (the live log, or a log read from a file).
class LogBuffer {
public:
    // A new log holds no data: every sample carries the end marker.
    LogBuffer();

    LogSample& operator[](int i) { return samples_[static_cast<std::size_t>(i)]; }
    const LogSample& operator[](int i) const { return samples_[static_cast<std::size_t>(i)]; }
    const LogSample* data() const { return samples_.data(); }

    // Moves every sample one place older (entry i takes entry i - 1); the
    // oldest sample is lost and entry 0 keeps its value until overwritten.
    void shift();
    // Writes the end marker into both fields of sample i, hiding it and
    // everything older from every reader.
    void markEnd(int i = 0);
    // Number of samples before the first end marker (0 to LogCapacity).
    int dataCount() const;

private:
    std::array<LogSample, LogCapacity> samples_;
};

// The two views of the "Data Log" tab (option buttons Option2(0) and (1)).
enum class LogView { None = -1, Now = 0, Log = 1 };

// Caption of a view's option button: "Now" or "Log".
QString LogViewCaption(LogView view);
// Prefix of the sampling text of a view: "Now Sampling : " or "Log Sampling : ".
QString LogViewSamplingPrefix(LogView view);
// The sampling text of the status bar: prefix, interval in its shortest form, "S".
QString SamplingStatusText(LogView view, float interval);

// Everything the "Data Log" tab keeps: the live log and its interval, the log
// read from a file and its interval, and the free description of each.
struct DataLogData {
    LogBuffer LiveLog;
    float SamplingInterval = 3.0f; // seconds
    QString LiveLogDescription;

    LogBuffer LoadedLog;
    float LoadedInterval = 0.0f;   // seconds, from the file
    QString LoadedLogDescription;

    // The log, interval and description shown by a view; null for LogView::None.
    const LogBuffer* log(LogView view) const;
    float interval(LogView view) const;
    QString description(LogView view) const;
};
