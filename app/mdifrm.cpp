#include "app/mdifrm.h"

#include <QMdiArea>

MDIFrm::MDIFrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDIFrm"));
    area_ = new QMdiArea(this);
    setCentralWidget(area_);
    resize(1024, 768);
}
