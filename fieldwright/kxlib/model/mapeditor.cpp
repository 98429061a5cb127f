/*
 * Reads an editor's details from an element's children and passes them to the model.
 */
#include "mapeditor.h"

#include "kxdebug.h"
#include "rvmodel.h"

const QString MapEditor::s_tagname = QStringLiteral("Editor");
const QString MapEditor::s_default = QStringLiteral("Unknown");

void MapEditor::fromDomElement(const QDomElement& element, RVModel* model)
{
    // Starts from the "Unknown" defaults: a missing child keeps its default, an empty one gives an
    // empty string, and the last of repeated ones wins.
    MapEditor editor;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("Name"))
            editor.m_name = child.text();
        else if (tag == QLatin1String("Email"))
            editor.m_email = child.text();
        else if (tag == QLatin1String("Phone"))
            editor.m_phone = child.text();
    }
    KXDebug(300, Q_FUNC_INFO).writeRaw(QStringLiteral("Setting MapEditor %1 %2 %3")
                                           .arg(editor.m_name, editor.m_email, editor.m_phone));
    // The editor is a local QObject and can't be copied whole, so the model has to take over its
    // fields during this call.
    if (model)
        model->setMapEditor(editor);
}
