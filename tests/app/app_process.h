#pragma once
// The application as its own process on a store folder, answering nothing:
// the offscreen platform, no dialogs (a start-up failure goes to stderr),
// the store folder and password from nowhere but the arguments. The test
// defines KRN_CONTROL_BIN, the program's path.
#include <QProcess>
#include <QStringList>

#include <memory>

#include "tests/ready_line.h"

inline std::unique_ptr<QProcess> StartApplication(const QString& storeDir, const QStringList& extra = {})
{
    auto app = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KRN_NO_DIALOGS"), QStringLiteral("1"));
    env.remove(QStringLiteral("KRN_STORE_DIR"));
    env.remove(QStringLiteral("KRN_STORE_PASSWORD"));
    app->setProcessEnvironment(env);
    app->start(QStringLiteral(KRN_CONTROL_BIN), QStringList{QStringLiteral("--store-dir"), storeDir} + extra);
    return app;
}
