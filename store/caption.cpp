#include "store/caption.h"

QString ApplicationCaption(int major, int minor, int revision)
{
    QString caption = QStringLiteral("KRN Control Application Software V%1.%2").arg(major).arg(minor);
    if (revision != 0)
        caption += u'.' + QString::number(revision);
    return caption;
}
