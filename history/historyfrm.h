#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "history/model/csv_export_job.h"
#include "history/model/history_model.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class HistoryChartView;

// The history window: any stretch of the recording charted at once, with
// zoom, two cursors and their readout, event marks and the exports. A view
// over HistoryModel; it reads the recording folder read-only, so it runs
// while the consoles record, and "follow live" re-reads it every second.
class HistoryFrm : public QWidget {
    Q_OBJECT
public:
    explicit HistoryFrm(QString folder, QWidget* parent = nullptr);
    ~HistoryFrm() override;

    HistoryModel& model() { return model_; }
    HistoryChartView* chart() const { return chart_; }
    CsvExportJob& csvExport() { return csvJob_; }

    static constexpr int FollowIntervalMs = 1000;

private:
    void buildControls();
    void presetChosen(int index);
    void applyFromTo();
    void showRange();
    void fillSupplies();
    void supplyToggled(QListWidgetItem* item);
    void updateReadout();
    void updateNavigation();
    void followTick();
    // Each checks that the window still exists after the file prompt.
    static QCoro::Task<void> exportImage(QPointer<HistoryFrm> self, bool svg);
    static QCoro::Task<void> exportCsv(QPointer<HistoryFrm> self);
    void print();
    void exportProgress(double share);
    void exportFinished(bool ok, bool cancelled, QString message);
    void showStatus(const QString& text);
    void showProblems();

    HistoryModel model_;
    CsvExportJob csvJob_;
    QTimer followTimer_;

    QComboBox* rangePreset_ = nullptr;
    QDateTimeEdit* fromEdit_ = nullptr;
    QDateTimeEdit* toEdit_ = nullptr;
    QPushButton* applyRange_ = nullptr;
    QCheckBox* follow_ = nullptr;
    QListWidget* supplies_ = nullptr;
    QCheckBox* showVolts_ = nullptr;
    QCheckBox* showAmps_ = nullptr;
    QCheckBox* showWatts_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* forward_ = nullptr;
    QPushButton* fit_ = nullptr;
    QPushButton* exportPng_ = nullptr;
    QPushButton* exportSvg_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* exportCsvButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancelExport_ = nullptr;
    HistoryChartView* chart_ = nullptr;
    QPlainTextEdit* readout_ = nullptr;
    QLabel* status_ = nullptr;
    bool fillingSupplies_ = false;
};
