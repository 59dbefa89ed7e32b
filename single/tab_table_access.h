#pragma once
// The waveform and step tabs as the table-file actions see them: their
// tables converted to and from the file contents, and whether their program
// runs. Header-only: only the console, which links both tabs, includes it.
#include "single/log/file_actions.h"
#include "single/log/print_actions.h"
#include "single/steps/step_tab.h"
#include "single/waveform/waveform_tab.h"
#include "single/waveform/preview_widget.h"
#include "single/session/waveform_program.h"
#include "single/session/waveform_tables.h"

#include <QPointer>

// The grids' cells as the file holds them, with the pair selector's text.
inline WaveformFileTables ToFileTables(const WaveformTables& t, const QString& run)
{
    WaveformFileTables f;
    for (int c = 0; c < PresetGridColumns; ++c) {
        f.voltageRow[std::size_t(c)] = t.presets[std::size_t(CellIndex(PresetGrid, 1, c))];
        f.timeRow[std::size_t(c)] = t.presets[std::size_t(CellIndex(PresetGrid, 2, c))];
    }
    for (int k = 0; k < TransitGridColumns; ++k) {
        f.transitNames[std::size_t(k)] = t.transits[std::size_t(TransitNameCell(k))];
        f.transitTimes[std::size_t(k)] = t.transits[std::size_t(TransitTimeCell(k))];
    }
    f.run = run;
    return f;
}

// `current` with the value cells of a file, each as the cell editor leaves
// it when it closes (clamped, the voltage no more than the rating, the times
// in whole seconds); titles stay.
inline WaveformTables FromFileTables(const WaveformFileTables& f, WaveformTables current, float ratedV)
{
    for (int c = 1; c < PresetGridColumns; ++c) {
        current.presets[std::size_t(CellIndex(PresetGrid, 1, c))] =
            FinishCellText(PresetGrid, 1, f.voltageRow[std::size_t(c)], ratedV);
        current.presets[std::size_t(CellIndex(PresetGrid, 2, c))] =
            FinishCellText(PresetGrid, 2, f.timeRow[std::size_t(c)], ratedV);
    }
    for (int k = 0; k < TransitGridColumns; ++k)
        current.transits[std::size_t(TransitTimeCell(k))] =
            FinishCellText(TransitGrid, 1, f.transitTimes[std::size_t(k)], ratedV);
    return current;
}

inline WaveformTableAccess WaveformTableOf(WaveformProgram* program, std::function<float()> ratedV)
{
    QPointer<WaveformProgram> p(program);
    WaveformTableAccess a;
    a.tables = [p] { return p ? ToFileTables(p->tables(), p->sequence()) : WaveformFileTables{}; };
    a.setTables = [p, ratedV](const WaveformFileTables& f) {
        if (p)
            p->setTables(FromFileTables(f, p->tables(), ratedV ? ratedV() : 0.0f), f.run);
    };
    a.running = [p] { return p && p->running(); };
    return a;
}

inline StepTableContent ToFileSteps(const StepRows& rows, const QString& cycle)
{
    StepTableContent s;
    s.cycle = cycle;
    for (const StepRow& r : rows) {
        StepFileRow f;
        for (int c = 0; c < StepColumnCount; ++c)
            f[std::size_t(c)] = r[c];
        s.rows.append(f);
    }
    return s;
}

inline StepRows FromFileSteps(const StepTableContent& s)
{
    StepRows rows;
    for (const StepFileRow& f : s.rows) {
        StepRow r;
        for (int c = 0; c < StepColumnCount; ++c)
            r[c] = f[std::size_t(c)];
        rows.append(r);
    }
    return rows;
}

inline StepTableAccess StepTableOf(StepTab* tab)
{
    QPointer<StepTab> t(tab);
    StepTableAccess a;
    a.table = [t] { return t ? ToFileSteps(t->steps(), t->cycleText()) : StepTableContent{}; };
    a.setTable = [t](const StepTableContent& s) {
        if (t)
            t->replaceSteps(FromFileSteps(s), s.cycle);
    };
    a.running = [t] { return t && t->isRunning(); };
    return a;
}

// The waveform printout: the tables and the preview as PSW shows it (no
// pointer readout), drawn on paper colours.
inline std::function<WaveformPrintContent()> WaveformPrintOf(WaveformTab* tab)
{
    QPointer<WaveformTab> t(tab);
    return [t] {
        WaveformPrintContent c;
        if (!t)
            return c;
        c.tables = ToFileTables(t->program().tables(), t->program().sequence());
        const PreviewWidget* psw = t->findChild<PreviewWidget*>(QStringLiteral("PSW"));
        if (!psw || !psw->picture().connected || !psw->picture().scale)
            return c;
        PreviewPicture picture = psw->picture();
        picture.readout.clear();
        picture.readoutAt.reset();
        c.period = picture.model.period;
        c.uvl = picture.uvl;
        c.draw = [picture](QPainter& painter, const QSizeF& size) {
            DrawPreview(painter, size.toSize(), picture, PreviewColours{});
        };
        return c;
    };
}

// Gives `actions` the waveform program's tables (the printout the tab's
// preview); the toolbar's open button follows its run state. `ratedV` is the supply's rated voltage (0 when
// unknown).
inline void ConnectWaveformTable(FileActions* actions, WaveformTab* waveform, std::function<float()> ratedV)
{
    actions->setWaveformTable(WaveformTableOf(&waveform->program(), std::move(ratedV)));
    actions->printActions()->setWaveformPrint(WaveformPrintOf(waveform));
    QObject::connect(&waveform->program(), &WaveformProgram::runningChanged, actions, &FileActions::refreshButtons);
}

// Gives `actions` the step tab's table, likewise.
inline void ConnectStepTable(FileActions* actions, StepTab* steps)
{
    actions->setStepTable(StepTableOf(steps));
    QObject::connect(&steps->runner(), &StepRunner::runningChanged, actions, &FileActions::refreshButtons);
}
