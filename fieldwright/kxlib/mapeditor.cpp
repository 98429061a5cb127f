/*
 * Defines the element tag and the placeholder text for an editor.
 */
#include "mapeditor.h"

const QString MapEditor::s_tagname = QStringLiteral("Editor");
const QString MapEditor::s_default = QStringLiteral("Unknown");
