#pragma once
#include <QWidget>

#include <optional>

#include "programs/program_file.h"

class BenchPrograms;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class ProgramPreview;

// The bench program window: a program's steps as a table, each cell checked
// as it is typed, a preview of its setpoints over one cycle, open and save,
// and while it runs each supply's step, cycle, time left and condition.
// Run, Pause, Resume and Stop go to the bench's programs, as the command
// server's PROG commands do.
class ProgramFrm : public QWidget {
    Q_OBJECT
public:
    explicit ProgramFrm(BenchPrograms& programs, QWidget* parent = nullptr);

    // Shows a program's text in the editor (as Open does).
    bool showText(const QByteArray& text, const QString& path);
    // The editor's program as the file it saves (the opened bytes when
    // nothing was changed), or why it cannot be saved.
    std::optional<QByteArray> fileText(QString* why) const;

private:
    void openClicked();
    void saveClicked();
    void runClicked();
    void pauseClicked();
    void resumeClicked();
    void stopClicked();
    void addStep();
    void removeStep();
    void edited();
    void checkCell(int row, int column);
    void showRun();
    void showMessage(const QString& text, bool fault);
    std::optional<Program> editorProgram(QString* why) const;
    void fillEditor(const Program& program);

    BenchPrograms& programs_;
    QLineEdit* name_;
    QLineEdit* supplies_;
    QCheckBox* lockstep_;
    QSpinBox* repeat_;
    QComboBox* onStop_;
    QTableWidget* steps_;
    ProgramPreview* preview_;
    QTableWidget* status_;
    QLabel* state_;
    QLabel* message_;
    QPushButton* run_;
    QPushButton* pause_;
    QPushButton* resume_;
    QPushButton* stop_;
    QString path_;
    QByteArray openedText_;
    bool modified_ = false;
    bool filling_ = false;
};
