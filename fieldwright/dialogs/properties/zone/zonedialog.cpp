/*
 * Builds the form for one or several zones, fills it from the model and writes it back once OK has
 * passed every check. With several existing zones, a value that differs is shown as undecided
 * (empty text, no selection or a partially checked box), and undecided fields are not written.
 * Levels and delay go to each zone's rule, the rest to the zone. Slots are connected before the
 * values are loaded, so loading has to keep them quiet. Message boxes and the nested room name
 * dialog run events, so zones are looked up again after a box that may have let them go.
 */
#include "zonedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

#include "dialogpatterns.h"
#include "kxdebug.h"
#include "pmu.h"
#include "roomnamedialog.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"

namespace {

constexpr int kMaxNameLength = 31;
constexpr int kMaxDescLength = 256;
// Both delay limits are in seconds and inclusive: 30 and 68399 are accepted, 29 and 68400 are
// refused.
constexpr qint64 kMinDelay = 30;
constexpr qint64 kMaxDelay = 68399;  // 18h:59m:59s
constexpr qint64 kMaxSpeed = 300;

const QString kMultiple = QStringLiteral("<multiple values>");
const QString kCreateRoom = QStringLiteral("Create new Room...");

// Set only while the room handler changes the selection itself.
bool recursiveCall = false;

// Ties the flag to a local object, so that every return path of the room handler clears it. Scopes
// must not nest, because the inner destructor would clear the flag while the outer scope still
// needs it.
struct RoomSelectionScope
{
    RoomSelectionScope() { recursiveCall = true; }
    ~RoomSelectionScope() { recursiveCall = false; }
};

QLabel* smallHint(const QString& text, QWidget* parent, int smaller)
{
    auto* label = new QLabel(text, parent);
    QFont f = parent->font();
    // pointSizeF() is -1 for a font sized in pixels, and a font size must be above zero, so the
    // result is held at 1 or more: 9 less 3 gives 6, while -1 less 3 gives 1.
    f.setPointSizeF(std::max(1.0, f.pointSizeF() - smaller));
    label->setFont(f);
    return label;
}

// The object name is what connects the box to its stateChanged slot. The third state shows a flag
// that differs among the zones; leaveTriState() takes it away when the user first clicks the box.
QCheckBox* makeBox(const char* name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setTristate(true);
    return box;
}

QLineEdit* makeEdit(const char* name, QWidget* parent, int width = 130)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedWidth(width);
    return edit;
}

// A level field: -1 empty, -2 not a level, else 0..100.
int levelOf(const QString& text)
{
    // Empty is kept apart from wrong: -1 tells OK to leave the stored level alone, -2 makes it
    // warn. "100" gives 100, "101" and "abc" give -2.
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok && v >= 0 && v <= 100 ? v : -2;
}

// Group and frequency index of an identifier, encrypted or not.
bool parseNwid(const QString& nwid, quint32& group, quint32& freq)
{
    bool encrypted = false;
    return RVNetwork::groupAndFreqFromNwid(nwid, &group, &freq, &encrypted);
}

void groupFreqOf(const QString& nwid, quint32& group, quint32& freq)
{
    group = 0;
    freq = 0;
    parseNwid(nwid, group, freq);
}

}  // namespace

// The three steps depend on their order: buildForm() creates the widgets that the others fill, and
// loadZones() selects the network by item data, so the lists must already have their entries.
ZoneDialog::ZoneDialog(RVModel* model, const QList<RVZone*>& zones, bool isNew, bool outsideGroupA, QWidget* parent)
    : QDialog(parent), ui(new Form), m_model(model), m_zones(model, zones), m_isNew(isNew),
      m_outsideGroupA(outsideGroupA)
{
    buildForm();
    createNetworkCombos(m_model->m_encryptionEnabled);
    loadZones();
}

ZoneDialog::~ZoneDialog()
{
    // Frees the struct that holds the pointers. The widgets have the dialog as parent or ancestor,
    // and Qt deletes them with it.
    delete ui;
}

void ZoneDialog::buildForm()
{
    setObjectName(QStringLiteral("ZoneDialog"));
    auto* top = new QVBoxLayout(this);
    ui->manyZones_label = new QLabel(this);
    ui->manyZones_label->setObjectName(QStringLiteral("manyZones_label"));
    top->addWidget(ui->manyZones_label);

    auto* grid = new QGridLayout;
    top->addLayout(grid);
    int row = 0;
    auto addRow = [&](const QString& label, QWidget* field, QLabel** labelOut = nullptr) {
        auto* l = new QLabel(label, this);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        if (labelOut)
            *labelOut = l;
        ++row;
    };

    ui->zoneName_lineEdit = new QLineEdit(this);
    ui->zoneName_lineEdit->setObjectName(QStringLiteral("zoneName_lineEdit"));
    ui->zoneName_lineEdit->setMaxLength(kMaxNameLength);
    ui->zoneName_lineEdit->setMinimumWidth(256);
    addRow(tr("Zone Name:"), ui->zoneName_lineEdit, &ui->zoneName_label);

    auto* net = new QWidget(this);
    auto* netRow = new QHBoxLayout(net);
    netRow->setContentsMargins(0, 0, 0, 0);
    ui->zoneNetworkGroup_comboBox = new QComboBox(net);
    ui->zoneNetworkGroup_comboBox->setObjectName(QStringLiteral("zoneNetworkGroup_comboBox"));
    ui->zoneNetworkFreq_comboBox = new QComboBox(net);
    ui->zoneNetworkFreq_comboBox->setObjectName(QStringLiteral("zoneNetworkFreq_comboBox"));
    netRow->addWidget(ui->zoneNetworkGroup_comboBox);
    netRow->addWidget(ui->zoneNetworkFreq_comboBox);
    netRow->addStretch();
    addRow(tr("Network:"), net);

    ui->zoneTemp_comboBox = new QComboBox(this);
    ui->zoneTemp_comboBox->setObjectName(QStringLiteral("zoneTemp_comboBox"));
    // The order of the two entries matters: index 0 stands for the stored temperature 1 and index
    // 1 for 2, both when loading and on OK.
    ui->zoneTemp_comboBox->addItem(QStringLiteral("Freezer ( <= 0°C / 32°F)"));
    ui->zoneTemp_comboBox->addItem(QStringLiteral("Ambient ( > 0°C / 32°F)"));
    addRow(tr("Temperature:"), ui->zoneTemp_comboBox);

    ui->zoneRoom_comboBox = new QComboBox(this);
    ui->zoneRoom_comboBox->setObjectName(QStringLiteral("zoneRoom_comboBox"));
    addRow(tr("Room:"), ui->zoneRoom_comboBox);

    ui->zoneDesc_plainTextEdit = new QPlainTextEdit(this);
    ui->zoneDesc_plainTextEdit->setObjectName(QStringLiteral("zoneDesc_plainTextEdit"));
    ui->zoneDesc_plainTextEdit->setFixedHeight(60);
    addRow(tr("Description:"), ui->zoneDesc_plainTextEdit, &ui->zoneDesc_label);

    ui->emergencyLighting_checkBox = makeBox("emergencyLighting_checkBox", tr("Safety lighting"), this);
    ui->ignoreOccupancySensors_checkBox =
        makeBox("ignoreOccupancySensors_checkBox", tr("Ignore occupancy sensors"), this);
    grid->addWidget(ui->emergencyLighting_checkBox, row++, 1);
    grid->addWidget(ui->ignoreOccupancySensors_checkBox, row++, 1);

    grid->addWidget(new QLabel(tr("Default Profile:"), this), row++, 0, 1, 2);
    ui->zoneActive_lineEdit = makeEdit("zoneActive_lineEdit", this);
    addRow(tr("Active Level:"), ui->zoneActive_lineEdit);
    ui->zoneInactive_lineEdit = makeEdit("zoneInactive_lineEdit", this);
    addRow(tr("Inactive Level:"), ui->zoneInactive_lineEdit);

    auto withHint = [&](QLineEdit* edit, QLabel* hint) {
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edit);
        h->addWidget(hint);
        h->addStretch();
        return w;
    };
    ui->zoneDelay_lineEdit = makeEdit("zoneDelay_lineEdit", this);
    ui->delayHint_label = smallHint(tr("E.g. \"1h 15m 15s\""), this, 3);
    addRow(tr("Delay:"), withHint(ui->zoneDelay_lineEdit, ui->delayHint_label));

    ui->rampUpSpeed_lineEdit = makeEdit("rampUpSpeed_lineEdit", this);
    ui->rampUpSpeed_lineEdit->setToolTip(
        tr("This value determines how fast the fixture goes from the inactive to the active state. The time is in "
           "seconds, and represents how long a fixture would take to go from 0 to 100% brightness."));
    ui->warn1_label = smallHint(tr("Time is in seconds."), this, 3);
    ui->warn1_label->setObjectName(QStringLiteral("warn1_label"));
    addRow(tr("Ramp up speed:"), withHint(ui->rampUpSpeed_lineEdit, ui->warn1_label));

    ui->rampDownSpeed_lineEdit = makeEdit("rampDownSpeed_lineEdit", this);
    ui->rampDownSpeed_lineEdit->setToolTip(
        tr("This value determines how fast the fixture goes from the active to the inactive state. The time is in "
           "seconds, and represents how long a fixture would take to go from 0 to 100% brightness."));
    ui->warn2_label = smallHint(tr("Use 0 for default behavior."), this, 3);
    ui->warn2_label->setObjectName(QStringLiteral("warn2_label"));
    addRow(tr("Ramp down speed:"), withHint(ui->rampDownSpeed_lineEdit, ui->warn2_label));

    ui->coordinationEnabled_checkBox = makeBox("coordinationEnabled_checkBox", tr("Coordination enabled"), this);
    ui->coordinationEnabled_checkBox->setCheckState(Qt::Unchecked);
    ui->dhEnabled_checkBox = makeBox("dhEnabled_checkBox", tr("Daylight harvesting enabled"), this);
    ui->dhEnabled_checkBox->setCheckState(Qt::Checked);
    grid->addWidget(ui->coordinationEnabled_checkBox, row++, 1);
    grid->addWidget(ui->dhEnabled_checkBox, row++, 1);

    ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(ui->buttonBox);
    // Cancel needs no checks and closes at once. The other slots are bound by object name at the
    // end of this function, which has to stay last: a widget created after it would not be found.
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setTabOrder(ui->zoneName_lineEdit, ui->zoneNetworkGroup_comboBox);
    setTabOrder(ui->zoneNetworkGroup_comboBox, ui->zoneNetworkFreq_comboBox);
    setTabOrder(ui->zoneNetworkFreq_comboBox, ui->zoneTemp_comboBox);
    setTabOrder(ui->zoneTemp_comboBox, ui->zoneRoom_comboBox);
    setTabOrder(ui->zoneRoom_comboBox, ui->zoneDesc_plainTextEdit);
    setTabOrder(ui->zoneDesc_plainTextEdit, ui->zoneActive_lineEdit);
    setTabOrder(ui->zoneActive_lineEdit, ui->zoneInactive_lineEdit);
    setTabOrder(ui->zoneInactive_lineEdit, ui->zoneDelay_lineEdit);
    setTabOrder(ui->zoneDelay_lineEdit, ui->rampUpSpeed_lineEdit);
    setTabOrder(ui->rampUpSpeed_lineEdit, ui->rampDownSpeed_lineEdit);

    // OK reaches only the acceptance handler, so that bad input keeps the dialog open.
    QMetaObject::connectSlotsByName(this);
}

// Each entry carries its number as item data, so that loading can select by number whatever the
// text is. Frequency 5 reads "05", or "05E" in an encrypted map. Adding to an empty box makes its
// first entry current, so the lists rest on A and 01 until something else is selected.
void ZoneDialog::createNetworkCombos(bool encrypted)
{
    QComboBox* group = ui->zoneNetworkGroup_comboBox;
    QComboBox* freq = ui->zoneNetworkFreq_comboBox;
    group->clear();
    for (int g = 1; g <= 8; ++g)
        group->addItem(QString(QChar(u'A' + g - 1)), g);
    freq->clear();
    for (int f = 1; f <= 16; ++f)
        freq->addItem(QStringLiteral("%1").arg(f, 2, 10, QLatin1Char('0')) + (encrypted ? QStringLiteral("E") : QString()),
                      f);
}

// The first zone is the reference: its values fill the form, and the other zones only decide
// whether a value counts as shared. At least one zone must be present, because first() needs a
// list that is not empty.
void ZoneDialog::loadZones()
{
    const QList<RVZone*> zones = m_zones.present();
    RVZone* ref = zones.first();
    const bool many = zones.size() >= 2;
    if (many) {
        ui->manyZones_label->setText(tr("%1 zones selected").arg(m_zones.size()));
        ui->zoneName_lineEdit->hide();
        ui->zoneName_label->hide();
        ui->zoneDesc_plainTextEdit->hide();
        ui->zoneDesc_label->hide();
    } else {
        ui->manyZones_label->hide();
    }
    RVRule* refRule = m_model->getRVRulebyUUID(ref->m_ruleUuid);

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(m_isNew ? tr("New Zone Configuration") : tr("Edit Zone Configuration"));
    ui->zoneName_lineEdit->setText(ref->m_name);

    // Rooms that the map's zones name, once each, in character order.
    QStringList names;
    for (RVZone* z : std::as_const(m_model->m_zones))
        if (RVRoom* room = m_model->getRVRoombyUUID(z->m_roomUuid))
            names << room->m_name;
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    // This entry is only text. The room itself is created on OK, if no room of that name is found
    // then.
    if (names.isEmpty())
        names << QStringLiteral("Default Room");
    QComboBox* rooms = ui->zoneRoom_comboBox;
    rooms->addItems(names);
    rooms->insertSeparator(rooms->count());
    rooms->addItem(kCreateRoom);
    // Room names take the indices from m_firstRoomEntry up to, but not including, m_firstRoomEntry
    // + m_roomEntryCount. The lookup, the room slot and OK use this range to tell rooms from
    // separators, the prompt and the create entry, so an insertion has to keep both numbers right.
    m_roomEntryCount = int(names.size());
    m_firstRoomEntry = 0;

    RVRoom* refRoom = m_model->getRVRoombyUUID(ref->m_roomUuid);
    quint32 refGroup = 0;
    quint32 refFreq = 0;
    const bool refParses = ref->m_networkId != RVNetwork::s_FactoryDefaultNwidStr &&
                           parseNwid(ref->m_networkId, refGroup, refFreq);
    auto selectNetwork = [&] {
        const int g = refParses ? ui->zoneNetworkGroup_comboBox->findData(int(refGroup)) : 0;
        const int f = refParses ? ui->zoneNetworkFreq_comboBox->findData(int(refFreq)) : 0;
        ui->zoneNetworkGroup_comboBox->setCurrentIndex(g);
        ui->zoneNetworkFreq_comboBox->setCurrentIndex(f);
    };

    bool roomShared = true, tempShared = true, groupShared = true, freqShared = true;
    // Without a reference rule there is nothing to show, so these start as not shared. Later they
    // can only go from true to false, which means that refRule is not null wherever one of them is
    // still true.
    bool activeShared = refRule != nullptr, inactiveShared = refRule != nullptr, delayShared = refRule != nullptr;
    bool upShared = true, downShared = true;
    // The order must match the array of boxes below and both arrays in on_buttonBox_accepted(),
    // since index i links a box to its flag.
    const quint32 bits[4] = {RVZone::IgnoreOccupancy, RVZone::SafetyLighting, RVZone::CoordinationEnabled,
                             RVZone::DaylightHarvesting};
    bool bitShared[4] = {true, true, true, true};

    // New zones are not compared with each other: levels, delay, speeds and flags are taken from
    // the first one, and the temperature must be chosen.
    if (m_isNew) {
        if (!many) {
            rooms->setCurrentIndex(refRoom && roomEntry(refRoom->m_name) >= 0 ? roomEntry(refRoom->m_name) : 0);
            selectNetwork();
        } else {
            // The prompt and its separator push the names down by two, so with Alpha and Beta the
            // list is prompt, separator, Alpha, Beta, separator, create entry.
            rooms->insertItem(0, tr("Select a Room"));
            rooms->insertSeparator(1);
            rooms->setCurrentIndex(0);
            m_firstRoomEntry = 2;
        }
        ui->zoneTemp_comboBox->setCurrentIndex(-1);
    } else {
        quint32 g0 = 0, f0 = 0;
        // Networks are compared as numbers, so A05 and A05E share both parts, while A05 and B05
        // share only the frequency.
        groupFreqOf(ref->m_networkId, g0, f0);
        for (RVZone* z : zones) {
            roomShared = roomShared && z->m_roomUuid == ref->m_roomUuid;
            tempShared = tempShared && z->m_temperature == ref->m_temperature;
            quint32 g = 0, f = 0;
            groupFreqOf(z->m_networkId, g, f);
            groupShared = groupShared && g == g0;
            freqShared = freqShared && f == f0;
            for (int i = 0; i < 4; ++i)
                bitShared[i] = bitShared[i] && (z->m_flags & bits[i]) == (ref->m_flags & bits[i]);
            upShared = upShared && z->m_rampUpSpeed == ref->m_rampUpSpeed;
            downShared = downShared && z->m_rampDownSpeed == ref->m_rampDownSpeed;
            RVRule* rule = m_model->getRVRulebyUUID(z->m_ruleUuid);
            // One zone without a rule makes all three rule values undecided. The continue skips
            // nothing else, as the zone's own fields have been compared above.
            if (!rule || !refRule) {
                activeShared = inactiveShared = delayShared = false;
                continue;
            }
            activeShared = activeShared && rule->m_activeLevel == refRule->m_activeLevel;
            inactiveShared = inactiveShared && rule->m_inactiveLevel == refRule->m_inactiveLevel;
            delayShared = delayShared && rule->m_delay == refRule->m_delay;
        }
        if (ref->m_temperature == 65535)
            tempShared = false;

        if (tempShared && ref->m_temperature == 1)
            ui->zoneTemp_comboBox->setCurrentIndex(0);
        else if (tempShared && ref->m_temperature == 2)
            ui->zoneTemp_comboBox->setCurrentIndex(1);
        else
            ui->zoneTemp_comboBox->setCurrentIndex(-1);
        if (roomShared) {
            const int at = refRoom ? roomEntry(refRoom->m_name) : -1;
            rooms->setCurrentIndex(at >= 0 ? at : 0);
        } else {
            rooms->setCurrentIndex(-1);
        }
        selectNetwork();
        if (!groupShared)
            ui->zoneNetworkGroup_comboBox->setCurrentIndex(-1);
        if (!freqShared)
            ui->zoneNetworkFreq_comboBox->setCurrentIndex(-1);

        // Fixtures programmed with firmware from 0.0.1 up to before 1.0.10 cannot switch networks.
        bool locked = false;
        for (PMU* p : std::as_const(m_model->m_pmus)) {
            if (p->m_zoneId != ref->m_zoneId || p->getCommState(m_model) == 0)
                continue;
            // The lower bound is included, the upper one is not: 0x10009000000 locks the lists,
            // 0x1000A000000 does not. One such fixture is enough, so the search ends there.
            if (p->m_EEfwRevDate >= 0x1000000ull && p->m_EEfwRevDate < 0x1000A000000ull) {
                locked = true;
                break;
            }
        }
        const QString tip = locked ? tr("Since this Zone contains a Fixture which has been\nprogrammed and is "
                                        "incapable of wireless network\nswitching, this menu has been disabled.")
                                   : QString();
        for (QComboBox* box : {ui->zoneNetworkGroup_comboBox, ui->zoneNetworkFreq_comboBox}) {
            box->setEnabled(!locked);
            box->setToolTip(tip);
        }
    }

    ui->zoneDesc_plainTextEdit->setPlainText(ref->m_description);

    // A value that is not shared leaves the field empty, and OK takes an empty field as "do not
    // write". The placeholder does not count as text, so text() still returns an empty string.
    auto showNumber = [](QLineEdit* edit, bool shared, qint64 value) {
        if (shared)
            edit->setText(QString::number(value));
        else
            edit->setPlaceholderText(kMultiple);
    };
    showNumber(ui->zoneActive_lineEdit, activeShared, refRule ? refRule->m_activeLevel : 0);
    showNumber(ui->zoneInactive_lineEdit, inactiveShared, refRule ? refRule->m_inactiveLevel : 0);
    if (delayShared)
        ui->zoneDelay_lineEdit->setText(delayToStr(refRule->m_delay));
    else
        ui->zoneDelay_lineEdit->setPlaceholderText(kMultiple);

    QCheckBox* boxes[4] = {ui->ignoreOccupancySensors_checkBox, ui->emergencyLighting_checkBox,
                           ui->coordinationEnabled_checkBox, ui->dhEnabled_checkBox};
    for (int i = 0; i < 4; ++i) {
        // Without the blocker the stateChanged slot would run leaveTriState(), which turns
        // partially checked into checked. A flag that differs among the zones would then be set in
        // all of them on OK.
        const QSignalBlocker blocker(boxes[i]);
        if (!bitShared[i])
            boxes[i]->setCheckState(Qt::PartiallyChecked);
        else
            boxes[i]->setCheckState((ref->m_flags & bits[i]) ? Qt::Checked : Qt::Unchecked);
    }
    showNumber(ui->rampUpSpeed_lineEdit, upShared, ref->m_rampUpSpeed);
    showNumber(ui->rampDownSpeed_lineEdit, downShared, ref->m_rampDownSpeed);

    adjustSize();
    resize(minimumSizeHint());
    // Comes last because the room slot must ignore index changes until now. With a single room
    // name, adding it to the empty list signals index 0 while count() is 1, which looks just like
    // a selected create entry.
    m_filled = true;
}

int ZoneDialog::roomEntry(const QString& text) const
{
    for (int i = m_firstRoomEntry; i < m_firstRoomEntry + m_roomEntryCount; ++i)
        if (ui->zoneRoom_comboBox->itemText(i) == text)
            return i;
    return -1;
}

// Adds up the first number that stands directly before h, m and s, in either case and whatever
// lies between them: "1h 5m 10s" is 3600 + 300 + 10 = 3910. Units may be missing or come in
// another order. If they add up to nothing, the whole text must be a plain number of seconds.
// Returns -1 for text that gives no delay, the empty string included.
qint64 ZoneDialog::parseDelayStr(const QString& text)
{
    static const QRegularExpression hRe(QStringLiteral("([0-9]+)h"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression mRe(QStringLiteral("([0-9]+)m"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sRe(QStringLiteral("([0-9]+)s"), QRegularExpression::CaseInsensitiveOption);
    // 32-bit arithmetic as the devices keep it.
    quint32 total = 0;
    bool ok = false;
    QRegularExpressionMatch m = hRe.match(text);
    if (m.hasMatch()) {
        const int h = m.captured(1).toInt(&ok, 10);
        if (ok)
            total = quint32(h) * 3600u;
    }
    m = mRe.match(text);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt(&ok, 10);
        if (ok)
            total += quint32(n) * 60u;
    }
    m = sRe.match(text);
    if (m.hasMatch()) {
        const int s = m.captured(1).toInt(&ok, 10);
        if (ok) {
            // A sum of zero that includes a seconds part counts as 1, so "0s" and "0m:0s" both
            // give 1, whereas a plain "0" gives 0 below.
            const qint32 result = qint32(total + quint32(s));
            return result == 0 ? 1 : result;
        }
    }
    if (total != 0)
        return qint32(total);
    const uint whole = text.toUInt(&ok, 10);
    return ok ? qint64(whole) : -1;
}

// For 4515 the parts are 4515 / 3600 = 1, (4515 / 60) % 60 = 15 and 4515 % 60 = 15, giving
// "1h:15m:15s". Hours and minutes are left out when zero but seconds always stand, so 3600 gives
// "1h:00s", which parseDelayStr() reads back as 3600.
QString ZoneDialog::delayToStr(qint64 d)
{
    QString text;
    if (d >= 3600)
        text += QStringLiteral("%1h:").arg(d / 3600);
    const qint64 minutes = (d / 60) % 60;
    if (minutes >= 1)
        text += QStringLiteral("%1m:").arg(minutes, 2, 10, QLatin1Char('0'));
    text += QStringLiteral("%1s").arg(d % 60, 2, 10, QLatin1Char('0'));
    return text;
}

QMessageBox::StandardButton ZoneDialog::allowActiveBelow20Percent()
{
    return Prompts::warning(this, tr("Allow Low Active Level"),
                            tr("Are you sure you want the Active Level to be less than 20?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

QMessageBox::StandardButton ZoneDialog::allowSlowRampUpSpeed(int inactiveLevel)
{
    return Prompts::warning(this, tr("Allow Slow Ramp Up"),
                            tr("Are you sure you want to allow the Ramp Up speed to be longer than 3 seconds with an "
                               "Inactive Level as low as %1?")
                                .arg(inactiveLevel),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

void ZoneDialog::on_zoneRoom_comboBox_currentIndexChanged(int index)
{
    QComboBox* rooms = ui->zoneRoom_comboBox;
    if (!m_filled || recursiveCall || index != rooms->count() - 1)
        return;
    QString name;
    RoomNameDialog ask(name, this);
    const bool accepted = ask.exec() == QDialog::Accepted;
    // Needed up to the end of the function. While the create entry is selected in row 3, inserting
    // a room above it moves it to row 4 and signals that index, which again equals count() - 1 and
    // would open the name dialog a second time.
    const RoomSelectionScope scope;
    if (!accepted) {
        rooms->setCurrentIndex(0);
        return;
    }
    // Looks at the rooms in the model. A name entered earlier in this dialog is not there until
    // OK, so the list search below catches that case.
    if (m_model->isDuplicateName(name, nullptr, 0, RVModel::NameRoom)) {
        Prompts::warning(this, tr("Duplicate Name"),
                         tr("The name \"%1\" matches an existing room and will be ignored").arg(name), QMessageBox::Ok,
                         QMessageBox::Ok);
        rooms->setCurrentIndex(0);
        return;
    }
    const int existing = rooms->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (existing >= 0) {
        rooms->setCurrentIndex(existing);
        return;
    }
    // Starts behind the last room, just before the separator, for a name that sorts after all
    // others. Otherwise the first greater name gives the place: Beta goes between Alpha and Gamma.
    int at = m_firstRoomEntry + m_roomEntryCount;
    for (int i = m_firstRoomEntry; i < m_firstRoomEntry + m_roomEntryCount; ++i) {
        if (QString::localeAwareCompare(rooms->itemText(i), name) > 0) {
            at = i;
            break;
        }
    }
    rooms->insertItem(at, name);
    rooms->setCurrentIndex(at);
    // Without this the last room name would fall outside the range, and OK would treat it as no
    // room at all.
    ++m_roomEntryCount;
}

void ZoneDialog::on_zoneDesc_plainTextEdit_textChanged()
{
    limitPlainText(ui->zoneDesc_plainTextEdit, kMaxDescLength);
}

// A box with three states steps from unchecked to partially checked to checked. A first click on
// an unchecked box thus arrives here as partially checked and is corrected; a click on a checked
// box has already given unchecked, which stays.
void ZoneDialog::leaveTriState(QCheckBox* box)
{
    // After the user's first click a box only toggles; a click out of the
    // unchecked state lands on checked, never on "not written".
    if (!box->isTristate())
        return;
    box->setTristate(false);
    if (box->checkState() == Qt::PartiallyChecked) {
        const QSignalBlocker blocker(box);
        box->setCheckState(Qt::Checked);
    }
}

// This slot and the next three are found by name, made up of the box's object name and the signal.
// With a name that does not match, the slot stays unconnected, and a click could leave the box
// partially checked, which OK does not write.
void ZoneDialog::on_ignoreOccupancySensors_checkBox_stateChanged(int)
{
    leaveTriState(ui->ignoreOccupancySensors_checkBox);
}

void ZoneDialog::on_emergencyLighting_checkBox_stateChanged(int)
{
    leaveTriState(ui->emergencyLighting_checkBox);
}

void ZoneDialog::on_coordinationEnabled_checkBox_stateChanged(int)
{
    leaveTriState(ui->coordinationEnabled_checkBox);
}

void ZoneDialog::on_dhEnabled_checkBox_stateChanged(int)
{
    leaveTriState(ui->dhEnabled_checkBox);
}

// Reads all fields, checks them in a fixed order and starts writing only after the last check, so
// a refused OK leaves the model as it was. The first failed check shows its message and returns
// with the dialog still open.
void ZoneDialog::on_buttonBox_accepted()
{
    static const char* const fn = "void ZoneDialog::on_buttonBox_accepted()";
    if (m_zones.present().isEmpty()) {
        tellHeldRecordGone(this, heldRecordsGoneText(tr("zone"), tr("zones"), m_zones.size()));
        reject();
        return;
    }
    const int active = levelOf(ui->zoneActive_lineEdit->text());
    const int inactive = levelOf(ui->zoneInactive_lineEdit->text());
    const QString delayText = ui->zoneDelay_lineEdit->text();
    const QString upText = ui->rampUpSpeed_lineEdit->text();
    const QString downText = ui->rampDownSpeed_lineEdit->text();
    // Both an empty field and unreadable text give -1, so the checks below look at the text again
    // to tell them apart. Once they have passed, -1 can only mean an empty field, which is not
    // written.
    const qint64 delay = delayText.isEmpty() ? -1 : parseDelayStr(delayText);
    const qint64 up = upText.isEmpty() ? -1 : parseDelayStr(upText);
    const qint64 down = downText.isEmpty() ? -1 : parseDelayStr(downText);
    const int tempEntry = ui->zoneTemp_comboBox->currentIndex();
    QComboBox* rooms = ui->zoneRoom_comboBox;
    // Only a room name counts: not the "Select a Room" prompt, a separator or the create entry.
    const int roomIndex = rooms->currentIndex();
    const bool roomChosen = roomIndex >= m_firstRoomEntry && roomIndex < m_firstRoomEntry + m_roomEntryCount;
    const QString roomText = roomChosen ? rooms->currentText().trimmed() : QString();

    // Holds for several zones too: a mixed temperature cannot be left open, unlike mixed levels,
    // speeds or networks.
    if (tempEntry < 0) {
        Prompts::warning(this, tr("Temperature Required"),
                         tr("You must select a Temperature that reflects the conditions in this zone."));
        return;
    }
    if (m_zones.size() == 1 && !roomChosen) {
        Prompts::warning(this, tr("Room Required"), tr("You must select a Room for this zone."));
        return;
    }
    if (active == -2) {
        Prompts::warning(this, tr("Illegal Active Level"), tr("The Active Level must be from 0-100."));
        return;
    }
    if (active >= 0 && active < 20 && allowActiveBelow20Percent() != QMessageBox::Yes)
        return;
    if (inactive == -2) {
        Prompts::warning(this, tr("Illegal Inactive Level"), tr("The Inactive Level must be from 0-100."));
        return;
    }
    if (!delayText.isEmpty()) {
        if (delay == -1) {
            Prompts::warning(this, tr("Illegal delay"),
                             tr("The delay \"%1\" cannot be interpreted.\n\nPlease enter a value like \"1h:5m:10s\", "
                                "\"2m:30s\", or \"90s\".")
                                 .arg(delayText));
            return;
        }
        if (delay < kMinDelay || delay > kMaxDelay) {
            KXDebug(1, fn) << "Illegal delay seconds:" << delay;
            Prompts::warning(this, tr("Illegal delay"),
                             delay < kMinDelay ? tr("The delay cannot be less than 30 seconds.")
                                               : tr("The delay cannot be longer than 18h:59m:59s."));
            return;
        }
    }
    if (!upText.isEmpty()) {
        if (up < 0 || up > kMaxSpeed) {
            Prompts::warning(this, tr("Illegal 'Ramp up speed' value"),
                             tr("Speed must be between 0 and 5 minutes (0-300 secs)."));
            return;
        }
        // A ramp of 4 seconds with an inactive level of 10 asks; 3 seconds, or an inactive level
        // of 20, does not. An empty inactive field gives -1 and raises no question.
        if (up >= 4 && inactive >= 0 && inactive < 20 && allowSlowRampUpSpeed(inactive) != QMessageBox::Yes)
            return;
    }
    if (!downText.isEmpty() && (down < 0 || down > kMaxSpeed)) {
        Prompts::warning(this, tr("Illegal 'Ramp down speed' value"),
                         tr("Speed must be between 0 and 5 minutes (0-300 secs)."));
        return;
    }

    const QString groupText = ui->zoneNetworkGroup_comboBox->currentIndex() >= 0
                                  ? ui->zoneNetworkGroup_comboBox->currentText()
                                  : QString();
    const QString freqText =
        ui->zoneNetworkFreq_comboBox->currentIndex() >= 0 ? ui->zoneNetworkFreq_comboBox->currentText() : QString();
    const bool encrypted = m_model->m_encryptionEnabled;
    const int temperature = tempEntry == 0 ? 1 : 2;

    const QList<RVZone*> zones = m_zones.present();
    // Zones may have left the model while the dialog or one of its questions was open. The user is
    // told how many, and the others are still written. The notice runs events itself, hence the
    // second look at what is left.
    if (zones.size() != m_zones.size()) {
        tellHeldRecordGone(this, heldRecordsGoneText(tr("zone"), tr("zones"), m_zones.size() - zones.size()));
        if (m_zones.present().isEmpty()) {
            reject();
            return;
        }
    }

    bool changed = false;
    auto mark = [&changed](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    QCheckBox* boxes[4] = {ui->ignoreOccupancySensors_checkBox, ui->emergencyLighting_checkBox,
                           ui->coordinationEnabled_checkBox, ui->dhEnabled_checkBox};
    const quint32 bits[4] = {RVZone::IgnoreOccupancy, RVZone::SafetyLighting, RVZone::CoordinationEnabled,
                             RVZone::DaylightHarvesting};

    // Looked up again: the box above runs events.
    for (RVZone* zone : m_zones.present()) {
        RVRule* rule = m_model->getRVRulebyUUID(zone->m_ruleUuid);
        if (!rule)
            continue;
        if (active >= 0)
            mark(rule->m_activeLevel, quint32(active));
        if (inactive >= 0)
            mark(rule->m_inactiveLevel, quint32(inactive));
        if (delay >= 0)
            mark(rule->m_delay, quint32(delay));

        QString nwid;
        if (zone->m_networkId == RVNetwork::s_FactoryDefaultNwidStr) {
            // Its text is no group and frequency to patch: both chosen move it, else it stays.
            const QVariant g = ui->zoneNetworkGroup_comboBox->currentData();
            const QVariant f = ui->zoneNetworkFreq_comboBox->currentData();
            nwid = !groupText.isEmpty() && !freqText.isEmpty()
                       ? RVNetwork::nwidFromGroupAndFreq(g.toUInt(), f.toUInt(), encrypted)
                       : zone->m_networkId;
        } else {
            QString patched = zone->m_networkId;
            if (!groupText.isEmpty() && !patched.isEmpty())
                patched.replace(0, 1, groupText);
            // The length is capped at what follows the group letter. A05 with "05E" has two
            // characters replaced and becomes A05E; A05E with "05" has two replaced as well and
            // keeps its E for the moment.
            if (!freqText.isEmpty())
                patched.replace(1, std::min<qsizetype>(freqText.size(), std::max<qsizetype>(0, patched.size() - 1)),
                                freqText);
            quint32 group = 0, freq = 0;
            if (!parseNwid(patched, group, freq))
                group = freq = 0;
            // Built again from the numbers, so that the map's setting alone decides on the
            // trailing E: in a map without encryption, A05E comes out as A05.
            nwid = RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted);
        }
        mark(zone->m_networkId, nwid);

        if (zone->m_temperature != temperature) {
            zone->setTemperature(temperature);
            changed = true;
        }

        if (!roomText.isEmpty()) {
            // The first zone that needs a new room creates it, and the following zones find it by
            // name, so they share one room. As this happens only on OK, a cancelled dialog leaves
            // no room behind.
            RVRoom* room = m_model->getRVRoombyName(roomText);
            if (!room) {
                QUuid uuid;
                m_model->createRVRoom(uuid);
                room = m_model->getRVRoombyUUID(uuid);
                if (room)
                    room->m_name = roomText;
                changed = true;
            }
            if (room)
                mark(zone->m_roomUuid, room->m_uuid);
        }

        // With several zones both fields are hidden and hold the first zone's values, so writing
        // them would copy its name and description to the others.
        if (m_zones.size() == 1) {
            QString name = ui->zoneName_lineEdit->text().trimmed();
            if (m_model->isDuplicateName(name, zone, 0, RVModel::NameZone)) {
                Prompts::warning(this, tr("Duplicate Name"),
                                 tr("The name \"%1\" matches an existing zone and will be ignored").arg(name),
                                 QMessageBox::Ok, QMessageBox::Ok);
                // The box runs events: the zone may have gone meanwhile.
                zone = m_zones.first();
                // The break ends only the loop: what has been written up to here is still
                // reported, and the dialog closes as accepted.
                if (!zone) {
                    tellHeldRecordGone(this, heldRecordGoneText(tr("zone")));
                    break;
                }
                // Going back to the stored name makes the next mark() find no difference, while
                // the description and flags are still saved.
                name = zone->m_name;
                ui->zoneName_lineEdit->setText(name);
            }
            mark(zone->m_name, name);
            mark(zone->m_description, ui->zoneDesc_plainTextEdit->toPlainText());
        }

        // Starts from the zone's own flags, so bits other than these four survive and a partially
        // checked box leaves this zone's bit as it is.
        quint32 flags = zone->m_flags;
        for (int i = 0; i < 4; ++i) {
            if (boxes[i]->checkState() == Qt::PartiallyChecked)
                continue;
            if (boxes[i]->isChecked())
                flags |= bits[i];
            else
                flags &= ~bits[i];
        }
        mark(zone->m_flags, flags);
        if (up >= 0)
            mark(zone->m_rampUpSpeed, quint32(up));
        if (down >= 0)
            mark(zone->m_rampDownSpeed, quint32(down));
    }
    // One signal covers all zones and fields, and it goes out before the dialog closes.
    if (changed)
        emit sigMapChanged();
    accept();
}
