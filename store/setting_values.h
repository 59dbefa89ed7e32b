#pragma once
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <optional>

// The numbers settings rows hold, bounded for the variables that take them:
// a setting is text anyone can edit in the store, so no value it holds may
// overflow a variable or size a window beyond reason.

// The number a setting's text holds; 0 for empty, non-numeric or non-finite
// text (the defaults apply only to missing rows, never to unreadable values).
double SettingNumber(const QString& text);

// A 16-bit setting (UsbPort, CommPort): the number rounded, held to the
// range of a 16-bit integer.
qint16 SettingInt16(const QString& text);

// The largest thumbnail side, millimetres: far more than a screen's height,
// so every size the set-up's sliders can give is kept.
inline constexpr float MaxThumbnailMm = 400.0f;
// ThumbnailW / ThumbnailH: the number held to 0 .. MaxThumbnailMm.
float ThumbnailSizeSetting(const QString& text);

// ShowTandL: exactly 0, 1 or 2; any other text gives the default view 1.
qint16 ViewModeSetting(const QString& text);

// PassMode: exactly 0 (one by one) or 1 (all at once); any other text gives 0.
qint16 PassModeSetting(const QString& text);

// A local UDP port (MultiLocal_port): a whole number 0 .. 65535 (0: any free
// port); nothing for any other text, so the caller keeps its default.
std::optional<quint16> PortSetting(const QString& text);

// A window size "WxH" in pixels (MultiWindowSize), each side held to
// 100 .. 20000; an invalid size for any other text.
QSize WindowSizeSetting(const QString& text);
QString WindowSizeText(QSize size);
