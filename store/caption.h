#pragma once
#include <QString>

// Main window caption: "KRN Control Application Software V1.2", with ".3"
// added when the revision is not 0.
QString ApplicationCaption(int major, int minor, int revision);
