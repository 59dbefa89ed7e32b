#pragma once
#include <QString>

// What the Help menu and the first start show.

// The user guide to open: the installed one beside the program
// (<prefix>/share/doc/krn-control/docs/user-guide.md, else its README.md),
// else the one of the source tree the program was built from; empty when
// none exists.
QString DocumentationFile(const QString& applicationDir, const QString& sourceDir);

// The About box's text (rich text): version, store folder, recording
// folder (empty: recording off) and the libraries with their licences.
QString AboutText(const QString& version, const QString& storeFolder, const QString& recordingFolder);

// The start panel's text, shown while no console is open.
QString StartPanelText();
