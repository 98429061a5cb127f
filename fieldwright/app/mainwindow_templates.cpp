// Empty import templates: the shipped files copied where the user chooses.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "dialogfactory.h"
#include "kxdebug.h"
#include "mainwindow.h"
#include "prompts.h"

bool MainWindow::on_actionSaveImportTemplateFile_triggered()
{
    static const char* const fn = "bool MainWindow::on_actionSaveImportTemplateFile_triggered()";
    KXDebug(100, fn) << "========== UI: Save Import Template File ==========";
    int type = 0;
    int format = 0;
    setModalDialogActive(true);
    const bool accepted = DialogFactory::instance().runTemplateType(this, type, format);
    setModalDialogActive(false);
    KXDebug(100, fn) << "========== UI: Save Import Template File dialog closed ==========";
    if (!accepted)
        return false;

    static const char* const suggested[] = {"PMU Import Template", "Geometric Import Template",
                                            "Zone Import Template"};
    static const char* const sources[] = {"ImportingTemplate", "ImportingTemplateGeometric",
                                          "ImportingTemplateZones"};
    const int kind = type >= 0 && type <= 2 ? type : 0;
    const QString extension = format == 1 ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
    const QString suggestedName = QLatin1String(suggested[kind]) + extension;
    const QString sourceName = QLatin1String(sources[kind]) + extension;

    QString path;
    for (;;) {
        FileRequest r;
        r.mode = FileRequest::Save;
        r.caption = tr("Save Template");
        r.dir = m_mapDir + QLatin1Char('/') + suggestedName;
        setModalDialogActive(true);
        path = Prompts::instance().chooseFile(this, r);
        setModalDialogActive(false);
        if (path.isEmpty())
            return false;
        if (path.endsWith(extension))
            break;
        path += extension;
        QFileInfo info(path);
        if (!info.exists() || replaceFileQuestion(this, info))
            break;
    }

    const QString sourcePath = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/") + sourceName;
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        KXDebug(1, fn) << "Failed to find source template file:" << sourcePath;
        Prompts::warning(this, tr("Error"), tr("Failed to find source template file: \"%1\"").arg(sourcePath));
        return false;
    }
    QFile target(path);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KXDebug(1, fn) << "Failed to open file:" << path;
        Prompts::warning(this, tr("Error"), tr("Failed to open file: \"%1\"").arg(path));
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (target.write(bytes) != bytes.size() || !target.flush()) {
        // A full disk is not a written template.
        target.close();
        target.remove();
        KXDebug(1, fn) << "Failed to write file:" << path;
        Prompts::warning(this, tr("Error"), tr("Failed to write file: \"%1\"").arg(path));
        return false;
    }
    target.close();
    return true;
}
