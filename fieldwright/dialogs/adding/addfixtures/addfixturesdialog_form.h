/*
 * Gives the wizard's dialog a public pointer to each widget it works with, and names the index of
 * each page in the stack. The dialog reaches them through m_ui: page setups connect the buttons
 * and set validators, a page is shown by its enum value, and a programming pass reads the user's
 * choices from the config page and writes status and progress back. Add and replace mode have
 * their own intro and config pages but share the program page. No choice is stored here beside the
 * widgets, so a pass sees what they hold when it reads them.
 */
#pragma once
// The add-fixtures wizard's form, built in code: a header over one page stack
// of twelve pages. The dialog's "on_<object>_<signal>" slots are wired by these
// object names.

class QCheckBox;
// Forward declarations are enough because the members are pointers; a source file that calls a
// widget's methods includes that widget's own header.
class QComboBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QWidget;

// The pointers are null until setupUi has run, and the page setups use them without a null test,
// so it has to come first. There is no destructor: destroying this object deletes no widget, which
// leaves their lifetime to their Qt parents.
class Ui_AddFixturesDialog
{
public:
    // Page indexes of topLevel_stackedWidget.
    enum Page {
        // Counting starts at 0, so SharedProgram is 7 and Discover is 11. setCurrentIndex takes
        // these numbers, so a page inserted or moved here has to move in the stack too. The
        // dialog's m_path has values that are also called Discover and SnEntry; those are no page
        // indexes, so write the page ones with the class name in front.
        SharedIntro = 0,
        SharedIntroReplacing,
        UsbConnect,
        UsbAccess,
        SharedIdentify,
        SharedConfig,
        SharedConfigReplacing,
        SharedProgram,
        UsbDisconnect,
        SnEntry,
        SharedLater,
        Discover,
    };

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QLabel* header_text_label = nullptr;
    QLabel* header_icon_label = nullptr;
    QStackedWidget* topLevel_stackedWidget = nullptr;

    QWidget* sharedIntro_page = nullptr;
    QLabel* _sharedIntro_label = nullptr;
    QRadioButton* sharedIntro_usb_radioButton = nullptr;
    QRadioButton* sharedIntro_discover_radioButton = nullptr;
    QLabel* _sharedIntro_label_2 = nullptr;
    QRadioButton* sharedIntro_sn_radioButton = nullptr;
    QPushButton* sharedIntro_cancel_pushButton = nullptr;
    QPushButton* sharedIntro_next_pushButton = nullptr;

    QWidget* sharedIntroReplacing_page = nullptr;
    QLabel* _sharedIntroReplacing_label = nullptr;
    QRadioButton* sharedIntroReplacing_usb_radioButton = nullptr;
    QRadioButton* sharedIntroReplacing_discover_radioButton = nullptr;
    QRadioButton* sharedIntroReplacing_sn_radioButton = nullptr;
    QPushButton* sharedIntroReplacing_cancel_pushButton = nullptr;
    QPushButton* sharedIntroReplacing_next_pushButton = nullptr;

    QWidget* usbConnect_page = nullptr;
    QLabel* _usbConnect_label = nullptr;
    QLabel* usbConnect_status_label = nullptr;
    QPushButton* usbConnect_cancel_pushButton = nullptr;

    QWidget* usbAccess_page = nullptr;
    QLabel* _usbAccess_instruction_label = nullptr;
    QProgressBar* usbAccess_progressBar = nullptr;
    QLabel* usbAccess_error_label = nullptr;
    QPushButton* usbAccess_cancel_pushButton = nullptr;
    QPushButton* usbAccess_retry_pushButton = nullptr;

    QWidget* sharedIdentify_page = nullptr;
    QGroupBox* _sharedIdentify_frame = nullptr;
    QLabel* _sharedIdentify_name_label = nullptr;
    QLabel* sharedIdentify_name_label = nullptr;
    QLabel* _sharedIdentify_zone_label = nullptr;
    QLabel* sharedIdentify_zone_label = nullptr;
    QLabel* _sharedIdentify_network_label = nullptr;
    QLabel* sharedIdentify_network_label = nullptr;
    QLabel* _sharedIdentify_prod_label = nullptr;
    QLabel* sharedIdentify_prod_label = nullptr;
    QLabel* _sharedIdentify_sn_label = nullptr;
    QLabel* sharedIdentify_sn_label = nullptr;
    QLabel* _sharedIdentify_fw_label = nullptr;
    QLabel* sharedIdentify_fw_label = nullptr;
    QStackedWidget* sharedIdentify_stackedWidget = nullptr;
    QWidget* sharedIdentify_new_page = nullptr;
    QLabel* _sharedIdentify_new_label = nullptr;
    QPushButton* sharedIdentify_new_cancel_pushButton = nullptr;
    QPushButton* sharedIdentify_new_next_pushButton = nullptr;
    QWidget* sharedIdentify_existing_page = nullptr;
    QLabel* _sharedIdentify_existing_label = nullptr;
    QPushButton* sharedIdentify_existing_cancel_pushButton = nullptr;
    // The answer "no" leads to the cable's disconnect page, not to the config page; the dialog
    // tells the two answers apart by the button that sent the click.
    QPushButton* sharedIdentify_existing_no_pushButton = nullptr;
    QPushButton* sharedIdentify_existing_yes_pushButton = nullptr;
    QWidget* sharedIdentify_usbOnly_page = nullptr;
    QLabel* _sharedIdentify_usbOnly_label = nullptr;
    QPushButton* sharedIdentify_usbOnly_cancel_pushButton = nullptr;
    QPushButton* sharedIdentify_usbOnly_next_pushButton = nullptr;

    QWidget* sharedConfig_page = nullptr;
    QRadioButton* sharedConfig_new_radioButton = nullptr;
    QWidget* sharedConfig_new_widget = nullptr;
    QLabel* _sharedConfig_newName_label = nullptr;
    QLineEdit* sharedConfig_newName_lineEdit = nullptr;
    QLabel* _sharedConfig_newZone_label = nullptr;
    // Each entry carries its zone's uuid as UserRole data, and a pass looks the zone up by it
    // again. The shown text serves only the message that the zone no longer exists.
    QComboBox* sharedConfig_newZone_comboBox = nullptr;
    QLabel* sharedConfig_newKxaChildren_label = nullptr;
    // The entry's index is itself the child count: index 3 is stored as 3, and no selection (-1)
    // is raised to 0. Entries therefore have to stay in counting order from zero.
    QComboBox* sharedConfig_newKxaChildren_comboBox = nullptr;
    QLabel* sharedConfig_fixtureCharacterization_label = nullptr;
    // The UserRole data is a pointer to one of the dialog's own characterizations. It is compared
    // with the dialog's list before it is read, so an entry that outlived its object is ignored.
    QComboBox* sharedConfig_fixtureCharacterization_comboBox = nullptr;
    QRadioButton* sharedConfig_existing_radioButton = nullptr;
    QWidget* sharedConfig_existing_widget = nullptr;
    // Column 0 carries the fixture's uuid as UserRole data. With no current item the pass ends and
    // offers Retry; with a uuid the map no longer has, it ends after a message and offers Add
    // Another instead.
    QTreeWidget* sharedConfig_existing_treeWidget = nullptr;
    // Read in add mode; replace mode reads sharedConfig_resetLights_checkBox2. When checked, the
    // pass sets the clock on firmware that has one and resets the usage counters and, except on a
    // QPM, the event log. A failed reset does not skip the transfer, but the pass still ends as
    // failed.
    QCheckBox* sharedConfig_resetLights_checkBox = nullptr;
    QPushButton* sharedConfig_cancel_pushButton = nullptr;
    QPushButton* sharedConfig_programNow_pushButton = nullptr;

    QWidget* sharedConfigReplacing_page = nullptr;
    QLabel* _sharedConfigReplacing_old_label = nullptr;
    // From here on some names lack "Replacing" although the widgets are declared with the replace
    // page; check the group, not the prefix, before using one.
    QWidget* sharedConfig_new_widget_2 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* sharedConfig_oldFixtureName_label = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* sharedConfig_oldFixtureZone_label = nullptr;
    QLabel* label_6 = nullptr;
    QLabel* sharedConfig_oldFixtureSN_label = nullptr;
    QLabel* _sharedConfigReplacing_new_label = nullptr;
    QWidget* sharedConfig_new_widget_3 = nullptr;
    QLabel* label_5 = nullptr;
    QLabel* sharedConfig_newFixtureSN_label = nullptr;
    QLabel* _sharedConfig_newName_label_2 = nullptr;
    QLineEdit* sharedConfigReplacing_newName_lineEdit = nullptr;
    QLabel* _sharedConfig_newZone_label_2 = nullptr;
    QComboBox* sharedConfigReplacing_newZone_comboBox = nullptr;
    QLabel* sharedConfigReplacing_newKxaChildren_label = nullptr;
    QComboBox* sharedConfigReplacing_newKxaChildren_comboBox = nullptr;
    QLabel* sharedConfigReplacing_fixtureCharacterization_label = nullptr;
    QComboBox* sharedConfigReplacing_fixtureCharacterization_comboBox = nullptr;
    QCheckBox* sharedConfig_resetLights_checkBox2 = nullptr;
    QPushButton* sharedConfigReplacing_cancel_pushButton = nullptr;
    QPushButton* sharedConfigReplacing_programNow_pushButton = nullptr;

    QWidget* sharedProgram_page = nullptr;
    QLabel* sharedProgram_title_label = nullptr;
    // Runs from 0 to 2: 1 once the map's record is prepared, 2 on success. A pass that fails while
    // talking to the fixture leaves it at 1.
    QProgressBar* sharedProgram_progressBar = nullptr;
    // In add mode the text is also read back: if a failed pass still shows "Modifying map",
    // "Connecting to fixture" or "Programming fixture", a general communication error replaces it.
    // Changing one of these texts means changing the comparison as well.
    QLabel* sharedProgram_status_label = nullptr;
    QPushButton* sharedProgram_cancel_pushButton = nullptr;
    QPushButton* sharedProgram_retry_pushButton = nullptr;
    QPushButton* sharedProgram_addAnother_pushButton = nullptr;

    QWidget* usbDisconnect_page = nullptr;
    QLabel* usbDisconnect_title_label = nullptr;
    QPushButton* usbDisconnect_cancel_pushButton = nullptr;

    QWidget* snEntry_page = nullptr;
    QLabel* _snEntry_top_label = nullptr;
    QLabel* _snEntry_fixtureSN_label = nullptr;
    QLineEdit* snEntry_fixtureSN_lineEdit = nullptr;
    QLabel* _snEntry_fixtureSN_label_2 = nullptr;
    QLineEdit* snEntry_fixtureName_lineEdit = nullptr;
    QLabel* _snEntry_fixtureSN_label_3 = nullptr;
    QComboBox* snEntry_fixtureZone_comboBox = nullptr;
    QLabel* snEntry_kxaChildren_label = nullptr;
    QComboBox* snEntry_kxaChildren_comboBox = nullptr;
    QLabel* _snEntry_fixtureSN_label_4 = nullptr;
    QCheckBox* snEntry_netDefault_checkBox = nullptr;
    QLabel* snEntry_other_label = nullptr;
    QComboBox* snEntry_netGroup_comboBox = nullptr;
    QComboBox* snEntry_netFreq_comboBox = nullptr;
    QLabel* snEntry_fixtureCharacterization_label = nullptr;
    QLabel* snEntry_fixtureCharacterizationValue_label = nullptr;
    QLabel* snEntry_snExists_label = nullptr;
    QLabel* snEntry_nameExists_label = nullptr;
    QLabel* snEntry_status_label = nullptr;
    QPushButton* snEntry_cancel_pushButton = nullptr;
    QPushButton* snEntry_addProgramLater_pushButton = nullptr;

    QWidget* sharedLater_page = nullptr;
    QLabel* sharedLater_title_label = nullptr;
    QLabel* _sharedLater_title_label_2 = nullptr;
    QPushButton* sharedLater_done_pushButton = nullptr;
    QPushButton* sharedLater_addAnother_pushButton = nullptr;

    QWidget* discover_page = nullptr;
    QLabel* _discover_title_label = nullptr;
    QLabel* _discover_network_label = nullptr;
    QComboBox* discover_network_comboBox = nullptr;
    QPushButton* discover_pushButton = nullptr;
    QWidget* discover_secret_widget = nullptr;
    QLabel* _discover_rand_label = nullptr;
    QLineEdit* discover_rand_lineEdit = nullptr;
    QLabel* _discover_fixed_label = nullptr;
    QLineEdit* discover_fixed_lineEdit = nullptr;
    QLabel* _discover_radius_label = nullptr;
    QLineEdit* discover_radius_lineEdit = nullptr;
    QLabel* _notation_label = nullptr;
    QLineEdit* notation_lineEdit = nullptr;
    QLabel* round_number_label = nullptr;
    QPushButton* report_pushButton = nullptr;
    QLabel* _discover_chmask_label = nullptr;
    // An index of 1 or more makes an add-mode pass clear the device's current network id before
    // the transfer, which forces a network move even when the zone's network is the same.
    QComboBox* discover_chMask_comboBox = nullptr;
    QLabel* label_7 = nullptr;
    QTableWidget* discover_tableWidget = nullptr;
    QLabel* discover_status_label = nullptr;
    QPushButton* discover_clear_pushButton = nullptr;
    QPushButton* discover_scanNetworks_pushButton = nullptr;
    QPushButton* discover_cancel_pushButton = nullptr;
    QPushButton* discover_next_pushButton = nullptr;
};
