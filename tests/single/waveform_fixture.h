#pragma once
// The waveform tab in a window of its own, over a waveform program on a
// session whose link reaches
// an in-process simulated supply on loopback UDP: identified, polling, with
// chosen command lines left unanswered and the supply's lines recorded.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <memory>

#include "session_fixture.h"
#include "waveform_sample.h"
#include "wire_lines.h"
#include "single/waveform/preview_widget.h"
#include "single/waveform/waveform_tab.h"


inline constexpr int kSequenceMs = 8000;

struct TabFixture : SessionOnSim {
    std::unique_ptr<WaveformProgram> waveform;
    std::unique_ptr<QWidget> window;
    WaveformTab* tab = nullptr;
    QHash<QString, int> unanswered; // mnemonic -> lines left without a reply
    qint64 simTime = 0;             // the supply's clock when a test drives it

    bool open()
    {
        if (!openSession())
            return false;
        LeaveUnanswered(supply, unanswered);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        waveform = std::make_unique<WaveformProgram>(session);
        tab = new WaveformTab(*waveform, window.get());
        layout->addWidget(tab);
        window->resize(900, 520);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        if (!QCoro::waitFor(session->ConnectSupply()))
            return false;
        session->TimerGETD().start();
        return true;
    }

    ~TabFixture()
    {
        closeSession();
        window.reset();
        waveform.reset();
    }

    template <typename T> T* child(const QString& name) { return tab->findChild<T*>(name); }
    QTableWidget* grid(int g) { return child<QTableWidget>(QStringLiteral("FGrid1(%1)").arg(g)); }
    QLineEdit* editor(int g) { return child<QLineEdit>(QStringLiteral("TextS(%1)").arg(g)); }
    QPushButton* apply(int g) { return child<QPushButton>(QStringLiteral("CmdSDLT(%1)").arg(g)); }
    QPushButton* runStop() { return child<QPushButton>(QStringLiteral("CmdRunStopSWT")); }
    QComboBox* pairs() { return child<QComboBox>(QStringLiteral("CmbSW")); }
    PreviewWidget* preview() { return child<PreviewWidget>(QStringLiteral("PSW")); }

    void clickCell(int g, int row, int column)
    {
        QTableWidget* t = grid(g);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(row, column)).center());
    }

    // The sample tables (waveform_sample.h) with the pair `pair`.
    void setSampleTables(const QString& pair = QStringLiteral("A-B"))
    {
        waveform->setTables(SampleWaveformTables(), pair);
    }

    // The lines received since `from`, from the first one starting with
    // `firstMnemonic` on.
    QStringList linesFrom(int from, const QString& firstMnemonic) const
    {
        return LinesFrom(supply, from, firstMnemonic);
    }

    // Waits until `last` was received after `from` and a poll followed it
    // (the sequence has ended and the poll is back).
    bool waitSequenceEnd(int from, const QString& last, int timeoutMs = kSequenceMs)
    {
        return WaitSequenceEnd(supply, from, last, timeoutMs);
    }
};
