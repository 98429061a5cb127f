#include "specifyxydialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

struct SpecifyXYDialog::Form
{
    QLabel* label;
    QLabel* label_2;
    QLineEdit* x_lineEdit;
    QLabel* label_3;
    QLineEdit* y_lineEdit;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* d)
    {
        const auto tr = [](const char* t) { return QCoreApplication::translate("SpecifyXYDialog", t); };
        d->setObjectName(QStringLiteral("SpecifyXYDialog"));
        d->setWindowTitle(tr("Specify X, Y"));
        d->resize(292, 159);
        auto* v = new QVBoxLayout(d);
        label = new QLabel(tr("Please enter coordinates for this item."), d);
        label->setObjectName(QStringLiteral("label"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        v->addWidget(label);
        auto* grid = new QGridLayout();
        label_2 = new QLabel(tr("X:"), d);
        label_2->setObjectName(QStringLiteral("label_2"));
        label_2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        x_lineEdit = new QLineEdit(d);
        x_lineEdit->setObjectName(QStringLiteral("x_lineEdit"));
        label_3 = new QLabel(tr("Y:"), d);
        label_3->setObjectName(QStringLiteral("label_3"));
        label_3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        y_lineEdit = new QLineEdit(d);
        y_lineEdit->setObjectName(QStringLiteral("y_lineEdit"));
        grid->addWidget(label_2, 0, 0);
        grid->addWidget(x_lineEdit, 0, 1);
        grid->addWidget(label_3, 1, 0);
        grid->addWidget(y_lineEdit, 1, 1);
        v->addLayout(grid);
        buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        v->addWidget(buttonBox);
        QWidget::setTabOrder(x_lineEdit, y_lineEdit);
        QWidget::setTabOrder(y_lineEdit, buttonBox);
    }
};

SpecifyXYDialog::SpecifyXYDialog(QWidget* parent, double x, double y) : QDialog(parent), ui(new Form)
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ui->x_lineEdit->setText(QString::number(x, 'g', 6));
    ui->y_lineEdit->setText(QString::number(y, 'g', 6));
}

SpecifyXYDialog::~SpecifyXYDialog()
{
    delete ui;
}

void SpecifyXYDialog::getXY(double& x, double& y) const
{
    x = y = kInvalid;
    const QLocale locale;
    bool ok = false;
    const float fx = locale.toFloat(ui->x_lineEdit->text(), &ok);
    if (!ok)
        return;
    x = fx;
    const float fy = locale.toFloat(ui->y_lineEdit->text(), &ok);
    if (ok)
        y = fy;
}
