#pragma once
// A commissioning window over the one map, with its edit dialogs answered by
// RealDialogs (the scripted prompts with the real dialog under test), and
// the window's autosave file read back.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <memory>

#include "appservices.h"
#include "appversion.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "rvmodel.h"

template <class RealDialogs>
class EditWindowTest : public ::testing::Test
{
protected:
    KXServicesScope servicesScope {appServices()};

    void SetUp() override
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        s.setValue(QStringLiteral("checkForUpdates"), false);
        MainWindow::s_appIsInitialized = false;
        QDir().mkpath(MainWindow::getDocumentsDirPath());
        QFile::remove(autoSavePath());
        prompts = std::make_unique<RealDialogs>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
        model = RVModel::Instance();
    }
    void TearDown() override
    {
        w.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
    }
    static QString autoSavePath() { return MainWindow::generateAutoSaveFileName(QString()); }
    // The copy's path once every copy the window took is on disk.
    QString writtenAutoSavePath() const
    {
        w->waitForAutoSaveCopies();
        return autoSavePath();
    }
    QByteArray autoSaved() const
    {
        QFile f(writtenAutoSavePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<RealDialogs> prompts;
    std::unique_ptr<MainWindow> w;
    RVModel* model = nullptr;
};
