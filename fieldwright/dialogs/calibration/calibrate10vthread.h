#pragma once
// Measures how one 0-10 V fixture behind a DALI child of an adapter dims:
// known state, dark-room check, warm-up, full/off/user-minimum readings, a
// search of the output level of each power target, the polynomial fit, the
// dialog's save (the worker writes the named fit to the children), then
// everything changed on the fixture is put back.
// The dialog reads and writes the shared members directly; they are atomic.
// The run talks through its own copy of the fixture's record, made on the GUI
// thread with the worker: the map's record is never touched from here, and
// what the copy learns goes back by the map's one road, found by serial number.

#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <atomic>
#include <memory>

#include "kxworker.h"
#include "mapnodechange.h"

class Gateway;
class PMU;

class Calibrate10vThread : public KXWorker
{
    Q_OBJECT

public:
    enum JOB {
        Prepare = 0,
        Validate = 1,
        Wait_for_Warmup = 2,
        Get_Boundaries = 3,
        Find_Min_Power = 4,
        Post_Min_Power_Steps = 5,
        Cleanup = 6,
        Done = 7,
    };

    static constexpr int s_warmupMs = 300 * 1000;
    static constexpr int s_skipWarmupMs = 3 * 1000;

    // GUI thread: the run's copy of fixture, talking through gateway; map takes what it learns
    // (a null map takes nothing). No fixture: a worker for the fit only.
    Calibrate10vThread(const PMU* fixture, Gateway* gateway, MapNodeChange map = MapNodeChange(nullptr),
                       QObject* parent = nullptr);
    ~Calibrate10vThread() override;

    static QString jobName(JOB job);
    // Worker: moves on to next, unless a stop has moved the run to Cleanup meanwhile.
    void setJob(JOB next);
    // Any thread: the run goes to Cleanup unless it is there or done already.
    void moveToCleanup();
    // Any thread: stop request and Cleanup, as the dialog's Stop and Cancel do.
    void requestStop();
    void failWithMessage(const QString& message);

    // The measurement file of the level search, in the characterization folder.
    static QString measurementFilePath();

    // Fit and scaling.
    void create_target_levels();
    bool findPolynomialFit();
    void get_fit(const QList<double>& dims, const QList<double>& levels, int k);
    void scale_poly(QList<QPair<qint32, qint32>>& list) const;
    // The five pairs of b0 to b4, appended to list.
    static void scaleCoefficients(const QList<double>& b, QList<QPair<qint32, qint32>>& list);
    static void doScale(double coefficient, QPair<qint32, qint32>& pair);
    static double myLog2(double x);
    // The downward search's pick between the last level applied and the one below it.
    static int settleLevel(int lastLevel, float power, float previousPower, float target);

    // Level searches (worker thread).
    bool levels_search();
    int level_search_max(float target);
    int level_search(int start, float target);

    std::atomic<JOB> job {Prepare};
    std::atomic<bool> stopRequested {false};
    std::atomic<int> child {-1};
    std::atomic<int> hardwareLevel {1};
    std::atomic<bool> minPowerFound {false};
    std::atomic<bool> levelsFound {false};
    std::atomic<bool> fitFound {false};
    std::atomic<bool> characterizationSaved {false};
    // GUI thread, while the worker waits for the save: the children take the named fit, written
    // by the worker through its copy; sigCharacterizationWritten tells how it went.
    void requestSave(const QList<int>& curve, int minDim);
    // Read by the dialog only while the worker waits for the save or after it ended.
    QList<QPair<qint32, qint32>> scaledCoefficients;
    int minDim = 0;

    // The readings the targets are built from.
    struct Readings
    {
        float powerMax = 0;
        float powerMin = 0;
        quint64 ambientOn = 0;
        quint64 ambientMin = 0;
        quint64 ambientOff = 0;
    };
    Readings readings;
    QList<float> targetLevels;
    // b0 to b4 of the accepted fit, in powers of the dim value.
    QList<double> coefficients() const { return m_b; }

signals:
    void sigLogMessage(QString text, bool error);
    void sigFailWithMessage(QString message);
    void sigTimeRemainingMessage(QString text);
    void sigShowFindMinPowerControls();
    void sigShowLevelsProgressControls(bool show);
    void sigUpdateLevelsProgress(int percent);
    void sigReadyToSaveCharacterization();
    // The save's writes ended (not sent when a stop cut them): what the copy holds after each
    // write that went through.
    void sigCharacterizationWritten(bool minDimWritten, int minDim, bool curveWritten, QList<int> curve);

protected:
    void run() override;

private:
    struct Fit;
    // A ramp speed register with what Prepare kept of it and its mark.
    struct Ramp
    {
        unsigned long reg;
        QString* kept;
        bool* mark;
        const char* word;
    };
    std::array<Ramp, 2> ramps();

    void prepare();
    void validateGain();
    void waitForWarmup();
    void get_boundaries();
    void find_min_power();
    void postMinPowerSteps();
    void cleanup();
    void writeCharacterization();
    // What the copy learned of the fixture, queued to the map's record.
    void deliver();

    void log(const QString& text, bool error = false);
    quint8 daliChild() const { return quint8(child.load() & 0x0F); }
    // Set level L: logs on success; on failure fails the run with the common message.
    bool setLevel(int level);
    // Level change and power reading of the searches: five attempts 1 s apart.
    void applyLevelWithRetries(int level);
    void readPowerWithRetries(float& watts);
    // Sleeps ms on the worker's clock; false when a stop or the cancel ended it.
    bool pauseMs(int ms);
    bool warmupSkipped() const;

    // The run's own copy of the record, never the map's; null for a fit-only worker.
    class Unit;
    std::unique_ptr<Unit> m_fixture;
    quint64 m_serial = 0;
    MapNodeChange m_map;
    std::shared_ptr<Fit> m_fit;  // made by the first fit, where its type is known
    QList<double> m_b;
    // The save asked for: set before the flag, read by the worker after it.
    std::atomic<bool> m_saveRequested {false};
    QList<int> m_saveCurve;
    int m_saveMinDim = 0;

    // What Prepare kept and the marks of what the run changed.
    int m_keptLightBars = -1;
    QString m_keptRampUp;
    QString m_keptRampDown;
    bool m_ledsOverridden = false;
    bool m_lightBarsZeroed = false;
    bool m_rampUpZeroed = false;
    bool m_rampDownZeroed = false;
    bool m_levelOverridden = false;
    bool m_manualLevelForced = false;
    bool m_fadeZeroed = false;
};
