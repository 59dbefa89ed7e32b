#include <QApplication>

#include "app/mdifrm.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MDIFrm window;
    window.show();
    return app.exec();
}
