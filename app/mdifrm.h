#pragma once
#include <QMainWindow>

class QMdiArea;

// The main window: hosts the consoles as child windows.
class MDIFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIFrm(QWidget* parent = nullptr);

private:
    QMdiArea* area_ = nullptr;
};
