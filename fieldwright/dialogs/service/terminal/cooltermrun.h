#pragma once
// One typed command or macro of the terminal and what it works with, taken when it starts: it
// runs on a worker (on every road, and without one), which touches only this and reports to the
// window by queued calls.

#include <QList>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

#include "cooltermdialog.h"
#include "kxdebug.h"

class EmberGateway;
class Gateway;
class PMU_Remote;
class PMU_USB;
class Sensor_USB;

struct CoolTermDialog::Run : std::enable_shared_from_this<CoolTermDialog::Run>
{
    QPointer<CoolTermDialog> dialog;  // read on the window's thread only
    std::shared_ptr<EmberGateway> adapter;  // the shared adapter's road, held for the run
    std::shared_ptr<PMU_Remote> remote;
    std::shared_ptr<Gateway> ether;  // the dialog's own roads, held for the run
    std::shared_ptr<PMU_USB> usbPmu;
    std::shared_ptr<Sensor_USB> usbSensor;
    // A macro that runs until Escape.
    std::atomic<bool> macroStop {false};
    // The fixture as the macros read it, copied at the start.
    bool fixture = false;
    quint64 sn = 0;
    quint32 lightBars = 0;
    QList<unsigned long long> childProdCodes;

    // The worker stopped (the dialog closed).
    bool stopped() const;
    // One command by the first road that exists (cable fixture, cable sensor, gateway).
    KXResult send(const QString& command, QString& reply);
    // f with the dialog on the window's thread, in order with the run's other lines.
    void toWindow(std::function<void(CoolTermDialog&)> f);
    void append(const QString& text, bool red = false);
    // A result's text; one that found no address names the serial it looked for.
    QString resultText(KXResult result) const;
    // A macro's result line.
    void reportResult(KXResult result, const QString& command, const QString& reply);
    // ms on the dialogs' clock; the worker's stop ends it.
    void pause(int ms);
};
