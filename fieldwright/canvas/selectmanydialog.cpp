/*
 * Takes typed or pasted serial numbers and label texts and finds the fixtures they stand for. Text
 * goes through splitEntries(), serialOfEntry() and isSerialNumber() in that order, both in
 * verifySelection(), which warns, and in fixturesMatching(), which collects, so the two judge an
 * entry alike. accept() verifies first, then stores the text and the gather choice in the
 * settings, from which the next dialog's constructor fills the form. The dialog changes no
 * selection itself; its getters report what was entered.
 */
#include "selectmanydialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QVBoxLayout>

#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"

namespace {

const QString kTextKey = QStringLiteral("selectManyText");
const QString kGatherKey = QStringLiteral("selectManyGatherChoice");

const QRegularExpression& serialPattern()
{
    // The whole entry must be four to eight hexadecimal digits in either case: 12ab passes, 12A
    // and 12-AB do not.
    static const QRegularExpression re(QStringLiteral("^[\\dA-F]{4,8}$"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& labelPattern()
{
    // A label is eight hexadecimal digits, a separator, free text, another separator and two
    // digits, with anything after. A separator is not a letter, digit, white space or colon.
    // 1234ABCD-XY-07 matches.
    static const QRegularExpression re(
        QStringLiteral("^([0-9a-fA-F]{8})[^a-zA-Z\\d\\s:](.*)[^a-zA-Z\\d\\s:]([\\d]{2}).*$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString tr(const char* text)
{
    // Functions outside the class have no inherited tr(), so the dialog's name is given here as
    // the translation context.
    return QCoreApplication::translate("SelectManyDialog", text);
}

// One warning about a list of entries; false when the user cancels.
bool warnAbout(QWidget* parent, const QStringList& entries, const char* title, const char* one, const char* few,
               const char* many)
{
    // An empty list asks nothing and counts as agreement.
    if (entries.isEmpty())
        return true;
    QString text;
    if (entries.size() == 1)
        text = tr(one).arg(entries.first());
    else if (entries.size() <= 5)
        text = tr(few).arg(entries.join(QStringLiteral(", ")));
    else
        text = tr(many).arg(entries.size());
    return Prompts::warning(parent, tr(title), text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) !=
           QMessageBox::Cancel;
}

}  // namespace

// The widgets belong to the dialog, their Qt parent. The form only holds pointers to them, so
// deleting it does not delete a widget.
struct SelectManyDialog::Form
{
    QLabel* label;
    QLabel* label_2;
    QPlainTextEdit* textEdit;
    QCheckBox* gatherVertically_checkBox;
    QCheckBox* gatherHorizontally_checkBox;
    QCheckBox* deselect_checkBox;
    QPushButton* clear_pushButton;
    QPushButton* cancel_pushButton;
    QPushButton* select_pushButton;

    void setupUi(QDialog* d)
    {
        d->setObjectName(QStringLiteral("SelectManyDialog"));
        d->setWindowTitle(tr("Select Many Fixtures"));
        d->resize(406, 306);
        auto* v = new QVBoxLayout(d);
        label = named(new QLabel(tr("Enter the serial numbers of the fixtures you want to select:"), d), "label");
        label_2 = named(
            new QLabel(tr("<small>(Separate serial numbers by commas or put them on separate lines)<small>"), d),
            "label_2");
        textEdit = named(new QPlainTextEdit(d), "textEdit");
        gatherVertically_checkBox = named(new QCheckBox(tr("Gather selection vertically"), d),
                                          "gatherVertically_checkBox");
        gatherHorizontally_checkBox = named(new QCheckBox(tr("Gather selection horizontally"), d),
                                            "gatherHorizontally_checkBox");
        deselect_checkBox = named(new QCheckBox(tr("DEselect these fixtures"), d), "deselect_checkBox");
        for (QWidget* w : std::initializer_list<QWidget*>{label, label_2, textEdit, gatherVertically_checkBox,
                                                          gatherHorizontally_checkBox, deselect_checkBox})
            v->addWidget(w);
        auto* row = new QHBoxLayout();
        clear_pushButton = named(new QPushButton(tr("Clear"), d), "clear_pushButton");
        cancel_pushButton = named(new QPushButton(tr("Cancel"), d), "cancel_pushButton");
        select_pushButton = named(new QPushButton(tr("Select"), d), "select_pushButton");
        select_pushButton->setDefault(true);
        row->addWidget(clear_pushButton);
        row->addStretch();
        row->addWidget(cancel_pushButton);
        row->addWidget(select_pushButton);
        v->addLayout(row);
    }

    // Hands the widget back with its own type, so that it can be created, named and assigned in
    // one statement.
    template <class W>
    static W* named(W* w, const char* name)
    {
        w->setObjectName(QLatin1String(name));
        return w;
    }
};

SelectManyDialog::SelectManyDialog(RVModel* m, QWidget* parent) : QDialog(parent), ui(new Form), model(m)
{
    ui->setupUi(this);
    // The slots are connected by hand: setupUi() does not call connectSlotsByName(), so their on_
    // names alone connect nothing.
    connect(ui->select_pushButton, &QPushButton::clicked, this, &SelectManyDialog::accept);
    connect(ui->cancel_pushButton, &QPushButton::clicked, this, &SelectManyDialog::reject);
    connect(ui->clear_pushButton, &QPushButton::pressed, this, &SelectManyDialog::on_clear_pushButton_pressed);
    connect(ui->gatherHorizontally_checkBox, &QCheckBox::stateChanged, this,
            &SelectManyDialog::on_gatherHorizontally_checkBox_stateChanged);
    connect(ui->gatherVertically_checkBox, &QCheckBox::stateChanged, this,
            &SelectManyDialog::on_gatherVertically_checkBox_stateChanged);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QSettings s;
    ui->textEdit->setPlainText(s.value(kTextKey).toString());
    // 1 is vertical, 2 horizontal, and any other value leaves both boxes clear. accept() writes
    // the same codes, so the two places must change together.
    const int gather = s.value(kGatherKey, 0).toInt();
    if (gather == 1)
        ui->gatherVertically_checkBox->setChecked(true);
    else if (gather == 2)
        ui->gatherHorizontally_checkBox->setChecked(true);
    // Lets eventFilter() see the key presses before the text field handles them.
    ui->textEdit->installEventFilter(this);
}

SelectManyDialog::~SelectManyDialog()
{
    delete ui;
}

QString SelectManyDialog::getText() const
{
    return ui->textEdit->toPlainText();
}

bool SelectManyDialog::gatherVerticallyIsChecked() const
{
    return ui->gatherVertically_checkBox->isChecked();
}

bool SelectManyDialog::gatherHorizontallyIsChecked() const
{
    return ui->gatherHorizontally_checkBox->isChecked();
}

bool SelectManyDialog::deselectFixturesIsChecked() const
{
    return ui->deselect_checkBox->isChecked();
}

QStringList SelectManyDialog::splitEntries(const QString& text)
{
    QString t = text;
    // Line feeds become commas so that one split serves both separators. Empty parts are kept: a
    // comma at the end of a line gives an empty entry between its neighbours, which the callers
    // pass over.
    t.replace(QLatin1Char('\n'), QLatin1Char(','));
    QStringList parts = t.split(QLatin1Char(','));
    for (QString& p : parts)
        p = p.trimmed();
    return parts;
}

QString SelectManyDialog::serialOfEntry(const QString& entry)
{
    // Only a full label is cut to its serial number. Other text is returned whole, so that
    // isSerialNumber() can still reject it: 1234ABCD-XY-07 gives 1234ABCD, but 1234ABCD-XY stays
    // as it is.
    return labelPattern().match(entry).hasMatch() ? entry.left(8) : entry;
}

bool SelectManyDialog::isSerialNumber(const QString& entry)
{
    return serialPattern().match(entry).hasMatch();
}

QList<PMU*> SelectManyDialog::fixturesMatching(RVModel* model, const QString& text)
{
    QList<PMU*> found;
    if (!model)
        return found;
    for (const QString& part : splitEntries(text)) {
        const QString e = serialOfEntry(part);
        if (!isSerialNumber(e))
            continue;
        for (PMU* p : std::as_const(model->m_pmus)) {
            // An entry matches anywhere within a serial number, so a short one can bring in
            // several fixtures. The second test keeps a fixture that matches two entries from
            // being listed twice. The result follows the order of the entries, then that of the
            // model.
            if (p->getEESNStr().contains(e, Qt::CaseInsensitive) && !found.contains(p))
                found.append(p);
        }
    }
    return found;
}

bool SelectManyDialog::verifySelection()
{
    QStringList missing, invalid;
    for (const QString& part : splitEntries(getText())) {
        const QString e = serialOfEntry(part);
        if (isSerialNumber(e)) {
            bool found = false;
            for (PMU* p : std::as_const(model->m_pmus)) {
                // Must stay the same test as in fixturesMatching(), or the warning would not agree
                // with what is found. One hit is enough here.
                if (p->getEESNStr().contains(e, Qt::CaseInsensitive)) {
                    found = true;
                    break;
                }
            }
            if (!found)
                missing << e;
        } else if (!e.isEmpty()) {
            invalid << e;
        }
    }
    // Cancelling the first warning skips the second.
    if (!warnAbout(this, missing, "Missing Serial Numbers",
                   "The following serial number could not be found:\n\n%1\n\nContinue anyway?",
                   "The following serial numbers could not be found:\n\n%1\n\nContinue anyway?",
                   "%1 serial numbers could not be found. Continue anyway?"))
        return false;
    return warnAbout(this, invalid, "Illegal Serial Numbers",
                     "The following serial number entry is not valid:\n\n%1\n\nContinue anyway?",
                     "The following serial number entries are not valid:\n\n%1\n\nContinue anyway?",
                     "%1 serial number entries are not valid. Continue anyway?");
}

void SelectManyDialog::accept()
{
    // On cancel the dialog stays open with its text, and nothing has been stored yet.
    if (!verifySelection())
        return;
    QSettings s;
    s.setValue(kTextKey, getText());
    s.setValue(kGatherKey, gatherVerticallyIsChecked() ? 1 : gatherHorizontallyIsChecked() ? 2 : 0);
    QDialog::accept();
}

void SelectManyDialog::on_clear_pushButton_pressed()
{
    ui->textEdit->clear();
}

void SelectManyDialog::on_gatherHorizontally_checkBox_stateChanged(int state)
{
    // Only checking a box clears the other. The clearing calls the other handler with an unchecked
    // state, which does nothing, so the two cannot call each other in a loop; both boxes may also
    // be off.
    if (state == Qt::Checked)
        ui->gatherVertically_checkBox->setChecked(false);
}

void SelectManyDialog::on_gatherVertically_checkBox_stateChanged(int state)
{
    if (state == Qt::Checked)
        ui->gatherHorizontally_checkBox->setChecked(false);
}

bool SelectManyDialog::eventFilter(QObject* object, QEvent* event)
{
    if (object == ui->textEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Either Enter key confirms the dialog instead of starting a new line, whatever modifiers
        // are held. Pasted line breaks are not such key presses and still get in.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            // The key counts as handled even when accept() was cancelled, so no line break slips
            // into the text.
            return true;
        }
    }
    return QDialog::eventFilter(object, event);
}
